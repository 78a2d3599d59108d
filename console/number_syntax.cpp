#include "console/number_syntax.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

// Two choices the program makes where the number syntax leaves room:
// - A "nan" item yields the default quiet NaN with the typed sign; a parenthesised payload is read
//   past and not used. A floating item that holds no number at all ("-." for instance) yields +0,
//   like any other text without a number; a typed zero keeps its sign ("-0.0" gives -0).
// - White space before a number is the six ASCII white-space characters on every route, and no
//   byte above 127: the program classifies bytes itself, never by a locale or a code page, so
//   that the same bytes give the same number on every system. The decimal point is always ".".

namespace {

struct LineChars {
  LineSource& source;
  int take() {
    if (source.next >= source.line.size()) return end_of_data;
    return static_cast<unsigned char>(source.line[source.next++]);
  }
  void put_back() {
    if (source.next > 0) --source.next;
  }
};

// Space, tab, line feed, vertical tab, form feed and carriage return: what may stand before a
// number's sign.
bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// --- Integer routes.

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An integer read from the start of a text, and how many characters it took (0: no digit).
template <typename Unsigned>
struct IntegerText {
  Unsigned value = 0;
  std::size_t length = 0;
};

// "&H", "&O", "&B" or "&" and digits of that radix; wraps modulo the width of Unsigned.
template <typename Unsigned>
IntegerText<Unsigned> radix_value(std::string_view text) {
  unsigned radix = 8;
  std::size_t digits_at = 1;
  switch (text[1]) {
    case 'H':
    case 'h':
      radix = 16;
      digits_at = 2;
      break;
    case 'O':
    case 'o':
      digits_at = 2;
      break;
    case 'B':
    case 'b':
      radix = 2;
      digits_at = 2;
      break;
    default:
      break;
  }
  Unsigned value = 0;
  std::size_t i = digits_at;
  for (; i < text.size(); ++i) {
    const int digit = hex_digit_value(text[i]);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) break;
    value = static_cast<Unsigned>(value * radix + static_cast<unsigned>(digit));
  }
  return {value, i > digits_at ? i : 0};
}

// An optional "+" or "-" at `i`, stepped over; whether it was "-".
bool take_sign(std::string_view text, std::size_t& i) {
  if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
  return text[i++] == '-';
}

// White space, a sign and decimal digits, in the form strtoul reads them. Items on the integer routes are
// short enough (at most 18 characters) that the digits never exceed the width.
template <typename Unsigned>
IntegerText<Unsigned> decimal_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_ascii_space(text[i]))
    ++i;
  const bool negative = take_sign(text, i);
  const std::size_t digits_at = i;
  Unsigned value = 0;
  for (; i < text.size() && is_decimal_digit(text[i]); ++i)
    value = static_cast<Unsigned>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  return {negative ? static_cast<Unsigned>(-value) : value, i > digits_at ? i : 0};
}

template <typename Signed>
ItemNumber integer_route(std::string_view item) {
  using Unsigned = std::make_unsigned_t<Signed>;
  const std::size_t start = item.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const std::string_view text = item.substr(start);
  const IntegerText<Unsigned> integer = text.size() >= 2 && text[0] == '&'
                                            ? radix_value<Unsigned>(text)
                                            : decimal_value<Unsigned>(text);
  // Read as two's complement, then one rounding straight to binary32.
  return {static_cast<float>(static_cast<Signed>(integer.value)),
          integer.length > 0 ? start + integer.length : 0};
}

// --- Floating route.

// Whether `text` begins with the word, in any mix of ASCII case (no locale involved).
bool starts_with_letters(std::string_view text, std::string_view lower_case_word) {
  if (text.size() < lower_case_word.size()) return false;
  for (std::size_t i = 0; i < lower_case_word.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != lower_case_word[i]) return false;
  }
  return true;
}

// Exponents beyond this put any non-zero significand far outside the range of binary64.
constexpr std::int64_t exponent_cap = 1'000'000'000;

// An optional sign and decimal digits from `at`. Returns where they end, or `at` when there is no
// digit (the exponent letter is then not part of the number).
std::size_t scan_exponent(std::string_view text, std::size_t at, std::int64_t& exponent) {
  std::size_t i = at;
  const bool negative = take_sign(text, i);
  if (i >= text.size() || !is_decimal_digit(text[i])) return at;
  std::int64_t value = 0;
  for (; i < text.size() && is_decimal_digit(text[i]); ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), exponent_cap);
  exponent = negative ? -value : value;
  return i;
}

// The number at the start of `text` (after any sign), in the form of `format`: digits with an
// optional point, then an optional exponent ("e" for decimal, "p" for hexadecimal).
struct NumberText {
  std::size_t length = 0;  // 0: no number
  // Roughly where the leading non-zero digit stands, in powers of the exponent's base: positive
  // for magnitudes far above 1, negative far below. Decides overflow against underflow.
  std::int64_t scale = 0;
};

NumberText scan_number(std::string_view text, std::chars_format format) {
  const bool hex = format == std::chars_format::hex;
  const auto is_digit = [hex](char c) {
    return hex ? hex_digit_value(c) >= 0 : is_decimal_digit(c);
  };
  const std::int64_t bits_per_digit = hex ? 4 : 1;

  std::size_t i = 0;
  std::int64_t integer_digits = 0;
  std::optional<std::int64_t>
      leading;  // position of the first non-zero digit: 0 units, -1 first fraction
  for (; i < text.size() && is_digit(text[i]); ++i, ++integer_digits) {
    if (!leading && text[i] != '0') leading = integer_digits;
  }
  if (leading) *leading = integer_digits - 1 - *leading;
  std::int64_t fraction_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      ++fraction_digits;
      if (!leading && text[i] != '0') leading = -fraction_digits;
    }
  }
  if (integer_digits == 0 && fraction_digits == 0) return {};

  std::int64_t exponent = 0;
  const std::string_view exponent_letters = hex ? "pP" : "eE";
  if (i < text.size() && exponent_letters.find(text[i]) != std::string_view::npos) {
    const std::size_t after = scan_exponent(text, i + 1, exponent);
    if (after > i + 1) i = after;
  }
  return {i, leading.value_or(0) * bits_per_digit + exponent};
}

// A binary64 magnitude read from the start of a text, and how many characters it took.
struct Magnitude {
  double value = 0.0;
  std::size_t length = 0;
};

// The magnitude of the number at the start of `text`, correctly rounded to binary64; nullopt when
// `text` does not begin with one.
std::optional<Magnitude> scan_magnitude(std::string_view text) {
  if (starts_with_letters(text, "inf")) {
    return Magnitude{std::numeric_limits<double>::infinity(),
                     starts_with_letters(text, "infinity") ? 8u : 3u};
  }

  std::chars_format format = std::chars_format::general;
  std::size_t prefix = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // "0x" without a hexadecimal number after it is read as the 0 before the x.
    const NumberText hex = scan_number(text.substr(2), std::chars_format::hex);
    if (hex.length > 0) {
      text = text.substr(2);
      format = std::chars_format::hex;
      prefix = 2;
    }
  }
  const NumberText number = scan_number(text, format);
  if (number.length == 0) return std::nullopt;

  // from_chars reads exactly this text, in no locale, rounding to nearest with ties to even; out
  // of range it leaves the value alone and the scale tells overflow from underflow.
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + number.length, value, format);
  if (result.ec == std::errc::result_out_of_range) {
    value = number.scale >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return Magnitude{value, prefix + number.length};
}

// "nan" and an optional parenthesised group of hexadecimal digits: how many characters they take.
std::size_t nan_length(std::string_view text) {
  constexpr std::size_t word = 3;
  if (text.size() <= word || text[word] != '(') return word;
  std::size_t i = word + 1;
  while (i < text.size() && hex_digit_value(text[i]) >= 0)
    ++i;
  return i < text.size() && text[i] == ')' ? i + 1 : word;
}

ItemNumber floating_route(std::string_view item) {
  std::size_t i = 0;
  while (i < item.size() && is_ascii_space(item[i]))
    ++i;
  const bool negative = take_sign(item, i);
  const std::string_view text = item.substr(i);

  Magnitude magnitude;
  if (starts_with_letters(text, "nan")) {
    magnitude = {std::numeric_limits<double>::quiet_NaN(), nan_length(text)};
  } else if (const std::optional<Magnitude> number = scan_magnitude(text)) {
    magnitude = *number;
  } else {
    return {};
  }
  // The second rounding, binary64 to binary32: deliberately separate from the first.
  const double value = negative ? -magnitude.value : magnitude.value;
  return {static_cast<float>(value), i + magnitude.length};
}

}  // namespace

Item next_item(LineSource& source) {
  return collect_item(LineChars{source});
}

ItemNumber read_item_number(std::string_view item, bool floating) {
  if (floating) return floating_route(item);
  // Up to 9 decimal characters always fit 32 bits and up to 18 always fit 64 bits; radix forms
  // wrap in 64 bits.
  if (item.size() <= 9) return integer_route<std::int32_t>(item);
  if (item.size() <= 18 || item.front() == '&') return integer_route<std::int64_t>(item);
  return floating_route(item);
}

float convert_item(std::string_view item, bool floating) {
  return read_item_number(item, floating).value;
}

float parse_number(std::string_view line) {
  LineSource source{line};
  const Item item = next_item(source);
  return convert_item(item.text, item.floating);
}

std::optional<float> whole_number(std::string_view text) {
  // A comma or a line end would end the item, or, inside quotes, the number in it; any other
  // control character but the tab is no blank, though a number may read past some of them.
  const bool has_stray_byte = std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == ',' || (byte < 32 && c != '\t');
  });
  if (has_stray_byte) return std::nullopt;
  LineSource source{text};
  const Item item = next_item(source);
  if (item.data_ended || source.next != text.size()) return std::nullopt;
  const ItemNumber number = read_item_number(item.text, item.floating);
  if (number.length == 0 || number.length != item.text.size()) return std::nullopt;
  return number.value;
}
