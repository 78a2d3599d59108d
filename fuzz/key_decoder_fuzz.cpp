// Key decoding: the bytes a terminal sends give the same codes whether they are read at once or
// split anywhere into several reads, at most one code per byte, and nothing left pending once the
// keyboard falls quiet.
//
// Input: one byte of settings (bit 0: UTF-8), the terminal's erase character, then the bytes. The
// end-of-file character is Ctrl+D, the usual one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using platform::KeyCode;
using platform::KeyDecoder;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "key decoding: %s\n", what);
  std::abort();
}

// Decodes the bytes in reads that end at the given offsets (ascending), the decoder kept from one
// read to the next as the terminal keeps it, then lets the keyboard fall quiet.
std::vector<KeyCode> decode(KeyDecoder decoder, const std::uint8_t* bytes, std::size_t size,
                            const std::vector<std::size_t>& read_ends) {
  std::vector<KeyCode> codes;
  std::size_t at = 0;
  for (const std::size_t end : read_ends) {
    for (; at < end; ++at) {
      if (const auto code = platform::decode_byte(decoder, bytes[at])) codes.push_back(*code);
    }
    (void)platform::decode_pending(decoder);
  }
  for (; at < size; ++at) {
    if (const auto code = platform::decode_byte(decoder, bytes[at])) codes.push_back(*code);
  }
  if (const auto code = platform::decode_quiet(decoder)) codes.push_back(*code);
  require(!platform::decode_pending(decoder), "a key is still pending after the quiet time");
  return codes;
}

bool is_key_code(KeyCode code) {
  return (code >= 0 && code <= 255) || (code > 255 && (code & 0xFF) == 0xFF);
}

// Every split point of a short input is tried; a longer one gets a spread of them.
constexpr std::size_t all_splits_up_to = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr unsigned char ctrl_d = 0x04;
  const KeyDecoder fresh = platform::make_key_decoder((data[0] & 1) != 0, data[1], ctrl_d);
  const std::uint8_t* bytes = data + 2;
  const std::size_t count = size - 2;

  const std::vector<KeyCode> whole = decode(fresh, bytes, count, {});
  require(whole.size() <= count, "more codes than bytes");
  for (const KeyCode code : whole)
    require(is_key_code(code), "a code that is neither a character nor an extended key");

  const std::size_t step = count <= all_splits_up_to ? 1 : count / all_splits_up_to + 1;
  for (std::size_t split = 0; split <= count; split += step) {
    require(decode(fresh, bytes, count, {split}) == whole, "a split changes the codes");
  }
  // Many reads at once: a read ends after each byte whose low bits are those of the settings byte.
  std::vector<std::size_t> read_ends;
  for (std::size_t at = 0; at < count; ++at) {
    if ((bytes[at] & 3) == (data[0] >> 6)) read_ends.push_back(at + 1);
  }
  require(decode(fresh, bytes, count, read_ends) == whole, "reads in pieces change the codes");
  return 0;
}
