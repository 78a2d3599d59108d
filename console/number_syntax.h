// The syntax of the numbers the questions take: which characters of a text form one item, and the
// exact single-precision value an item denotes. Pure: no console, no input or output. Number entry
// reads typed lines and standard input through it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest item; what follows a longer run of characters begins the next item.
inline constexpr std::size_t item_limit = 67;

// One item as collected from a character source.
struct Item {
  std::string text;         // at most item_limit bytes, never a line feed or carriage return
  bool floating = false;    // the floating marker: the item takes the floating route
  bool data_ended = false;  // the data ended before any character of an item (blanks aside)
};

// The text of one entered line, without its line end, as a character source. Every byte is an
// ordinary character; only the end of the line is the end of the data.
struct LineSource {
  std::string_view line;
  std::size_t next = 0;
};

// What a character source's take() gives once there is nothing more to take.
inline constexpr int end_of_data = -1;

// A line ends at a line feed, a carriage return, or the two together. Called after a carriage
// return: takes a line feed that follows as part of the same line end, and gives back anything
// else. The one place that says what a line end is, for items and for whole lines alike.
template <typename Chars>
void finish_line_end(Chars& chars) {
  const int after = chars.take();
  if (after != end_of_data && after != '\n') chars.put_back();
}

// Skips the blanks before an item, collects it and consumes the delimiter after it. `chars` is any
// character source: take() gives the next byte (0 to 255) or end_of_data, put_back() gives back
// the byte just taken. Defined below, so that every source gets it without a call per character.
template <typename Chars>
Item collect_item(Chars chars);

// collect_item on the text of a line.
Item next_item(LineSource& source);

// The binary32 value of an item, by the 32-bit integer, 64-bit integer or floating route.
float convert_item(std::string_view item, bool floating);

// The number an item begins with: its value as convert_item gives it, and how many characters of
// the item it takes; what follows them is ignored.
struct ItemNumber {
  float value = 0.0f;
  std::size_t length = 0;  // 0: the item holds no number (and the value is 0)
};
ItemNumber read_item_number(std::string_view item, bool floating);

// The value of the first item of a typed line; 0 when it holds no number.
float parse_number(std::string_view line);

// The value of a text that is one number and nothing else: a single item, with at most blanks
// before and after it, that is a number to its last character. Everything else has no value:
// an empty text, text after the number ("12abc", "1 2", "1.5.5"), a comma or a line end anywhere
// ("1,2", "1,"), an item longer than item_limit, an item with no number ("abc", "&H", "inf").
std::optional<float> whole_number(std::string_view text);

// --- Collecting an item.

namespace number_syntax_detail {

inline bool is_blank(int c) {
  return c == ' ' || c == '\t';
}

}  // namespace number_syntax_detail

template <typename Chars>
Item collect_item(Chars chars) {
  using number_syntax_detail::is_blank;
  Item item;
  int c = chars.take();
  while (is_blank(c))
    c = chars.take();
  if (c == end_of_data) {
    item.data_ended = true;
    return item;
  }

  bool quoted = false;
  bool ampersand = false;
  for (;;) {
    // A line end ends the item even inside quotes, and with it this read.
    if (c == '\n') return item;
    if (c == '\r') {
      finish_line_end(chars);
      return item;
    }
    if (!quoted && c == ',') return item;
    if (!quoted && is_blank(c)) break;

    if (c == '"') {
      if (quoted) {
        quoted = false;
      } else if (item.text.empty()) {
        quoted = true;
      } else {
        item.text.push_back('"');
      }
    } else if (c == '&') {
      item.text.push_back('&');
      ampersand = true;
    } else if ((c == 'D' || c == 'd') && !ampersand) {
      // D is an exponent letter like E (after "&" it is a hexadecimal digit).
      item.text.push_back(c == 'D' ? 'E' : 'e');
      item.floating = true;
    } else {
      item.text.push_back(static_cast<char>(c));
      if (!ampersand && (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
        item.floating = true;
      }
    }

    c = chars.take();
    if (item.text.size() == item_limit || c == end_of_data) break;
  }

  // The item ended at a blank, at the length limit or at the end of the data: consume the blanks
  // and the delimiter that follow, so that the next read begins at the next item.
  while (is_blank(c))
    c = chars.take();
  if (c == end_of_data || c == '\n' || c == ',') return item;
  if (c == '\r') {
    finish_line_end(chars);
    return item;
  }
  chars.put_back();
  return item;
}
