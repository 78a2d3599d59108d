#include "console/number_entry.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/failure.h"
#include "console/screen.h"
#include "console/stream_source.h"

Item next_item(Console& console) {
  return collect_item(StreamChars{console});
}

std::optional<float> read_number(Console& console, std::string_view prompt) {
  start_console(console);
  if (stream_failed(console)) return std::nullopt;
  // A terminal is asked the question and answers with a line; a file or a pipe gives its next item.
  if (console.input != platform::Input::stream) {
    const std::optional<std::string> line =
        read_line(console, prompt, QuestionSuffix::yes, LineEnd::yes);
    if (!line) return std::nullopt;
    return parse_number(*line);
  }
  const Item item = next_item(console);
  if (item.data_ended) return std::nullopt;
  return convert_item(item.text, item.floating);
}
