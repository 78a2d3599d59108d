#include "console/number_entry.h"

#include <optional>
#include <string>

#include "console/line_entry.h"
#include "console/screen.h"
#include "console/stream_source.h"

namespace {

struct StreamChars {
  StreamSource& source;
  platform::Device& device;
  int take() { return take_byte(source, device); }
  void put_back() { give_back(source); }
};

}  // namespace

Item next_item(StreamSource& source, platform::Device& device) {
  return collect_item(StreamChars{source, device});
}

std::optional<float> read_number(Console& console, std::string_view prompt) {
  start_console(console);
  if (console.device->is_keyboard()) {
    const std::optional<std::string> line = read_line(console, prompt, true, true);
    if (!line) return std::nullopt;
    return parse_number(*line);
  }
  const Item item = next_item(console.stream, *console.device);
  if (item.data_ended) return std::nullopt;
  return convert_item(item.text, item.floating);
}
