// Number entry: the items of a text are the same whether it is an entered line or standard input
// arriving in pieces of any size, and no item is longer than the limit or holds a line end; the
// number an item begins with lies within it, and a text read as one whole number has the value it
// has at a question.
//
// Input: one byte that seeds the piece sizes, then the text.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/number_entry.h"
#include "console/number_syntax.h"
#include "tests/support/memory_console.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "number entry: %s\n", what);
  std::abort();
}

bool same(const Item& a, const Item& b) {
  return a.text == b.text && a.floating == b.floating && a.data_ended == b.data_ended;
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t random = data[0] * 2654435761u + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // A text taken as one whole number has the value it has at a question.
  if (const std::optional<float> whole = whole_number(text))
    require(same_bits(*whole, parse_number(text)), "a whole number differs from the typed one");

  LineSource line{text};
  platform::MemoryConsole device = platform::MemoryConsole::stream_only();
  device.set_stream_input(text);
  Console stream;
  stream.device = &device;
  // Every item takes at least one byte, so the text runs out after as many items as it has bytes.
  for (std::size_t items = 0; items <= text.size(); ++items) {
    random = random * 1103515245u + 12345u;
    device.limit_stream_reads((random >> 16) % 10);  // 0: whatever the read asks for
    const Item from_line = next_item(line);
    const Item from_stream = next_item(stream);
    require(same(from_line, from_stream), "the line and the stream give different items");
    require(from_line.text.size() <= item_limit, "an item is longer than the limit");
    require(from_line.text.find_first_of("\r\n") == std::string_view::npos,
            "an item holds a line end");
    const ItemNumber number = read_item_number(from_line.text, from_line.floating);
    require(number.length <= from_line.text.size(), "a number longer than its item");
    require(same_bits(number.value, convert_item(from_line.text, from_line.floating)),
            "the number and the item's value differ");
    if (from_line.data_ended) {
      require(next_item(stream).data_ended, "the stream goes on after its end");
      return 0;
    }
  }
  require(false, "more items than bytes");
  return 0;
}
