#include "console/stream_source.h"

#include "console/failure.h"
#include "console/journal.h"
#include "console/number_syntax.h"
#include "console/screen.h"

int take_byte(Console& console) {
  StreamSource& source = console.stream;
  if (source.next == source.end) {
    if (source.ended) return -1;
    platform::Transfer read;
    for (;;) {
      send_cursor(console);  // the screen shows while the program waits
      read = console.device->read_stream(source.buffer.data(), source.buffer.size());
      if (read.stop != platform::Stop::resized) break;
      take_resize(console);
    }
    if (read.stop == platform::Stop::failed) note_failure(console, FailedStream::input, read.error);
    if (read.stop == platform::Stop::screen_failed)
      note_failure(console, FailedStream::output, read.error);
    if (read.count == 0) {
      // The end of the data, or a failure: either way nothing more is read.
      source.ended = true;
      return -1;
    }
    source.next = 0;
    source.end = read.count;
  }
  return static_cast<unsigned char>(source.buffer[source.next++]);
}

void give_back(StreamSource& source) {
  // After the end of the data no byte was taken, and stepping back would deliver a stale one again.
  if (source.ended && source.next == source.end) return;
  // The byte just taken is still in the buffer: a refill only happens when the buffer is used up,
  // and the byte it delivers first sits at index 0.
  if (source.next > 0) --source.next;
}

std::optional<std::string> take_line(Console& console, std::size_t kept) {
  StreamChars chars{console};
  int byte = chars.take();
  if (byte == end_of_data) return std::nullopt;
  std::string line;
  for (; byte != end_of_data && byte != '\n'; byte = chars.take()) {
    if (byte == '\r') {
      finish_line_end(chars);
      break;
    }
    if (line.size() < kept) line.push_back(static_cast<char>(byte));
  }
  return line;
}
