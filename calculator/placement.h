// Where the notes of a tuplet fall: N notes spread evenly over R rows of T ticks each, written as
// one line of row:tick tokens, the row in decimal and the tick in hexadecimal. Pure computation.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The nearest integer, ties to even; -32768 when that lies outside the 16-bit range, or when the
// value is infinite or not a number. Any width (float, double, long double), each rounded at its
// own precision; the same under any floating-point rounding mode, since it uses only truncation,
// comparison and one difference (see below).
template <std::floating_point Real>
constexpr std::int16_t round_to_int16(Real value) {
  // Below -32768.5 or from 32767.5 on, the nearest integer (ties to even) is out of range; the
  // test also fails for not-a-number.
  if (!(value >= Real(-32768.5) && value < Real(32767.5))) return -32768;
  const int toward_zero = static_cast<int>(value);
  const int below = toward_zero - (value < toward_zero ? 1 : 0);
  // Exact when the value is at least one in magnitude: the difference is below one and a multiple
  // of the value's last digit. Between -1 and 0 `below` is -1, which is odd, and the difference
  // may round only where it lies above one half, and never to below one half: 0 either way.
  const Real above_below = value - below;
  const bool round_up = above_below > Real(0.5) || (above_below == Real(0.5) && (below & 1) != 0);
  return static_cast<std::int16_t>(below + (round_up ? 1 : 0));
}

// A whole number written out in digits: at most ten of them (2^31 in decimal).
struct Digits {
  std::array<char, 10> characters{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {characters.data(), size}; }
};

namespace placement_detail {

// value in the given base (2 to 16) with upper-case digits, no leading zeros; 0 gives "0".
constexpr Digits digits_in_base(std::uint32_t value, std::uint32_t base) {
  Digits reversed;
  do {
    reversed.characters[reversed.size++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  Digits digits;
  digits.size = reversed.size;
  for (std::size_t i = 0; i < digits.size; ++i)
    digits.characters[i] = reversed.characters[reversed.size - 1 - i];
  return digits;
}

}  // namespace placement_detail

// value in decimal digits: no sign, no leading zeros. A negative value is written by its
// magnitude; rows, the only values written this way, are never negative. The position line's
// row pieces are made from it when the program is compiled.
constexpr Digits decimal_text(int value) {
  // The magnitude, computed in unsigned arithmetic so that the most negative int has one too.
  const auto magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  return placement_detail::digits_in_base(magnitude, 10);
}

// The low 16 bits of value in upper-case hexadecimal, no leading zeros; 0 gives "0". The position
// line's tick pieces are made from it when the program is compiled.
constexpr Digits hex_text(int value) {
  return placement_detail::digits_in_base(static_cast<std::uint32_t>(value) & 0xFFFFu, 16);
}

// The longest position line: "0:0 " and 254 tokens of at most seven characters ("255:FF ").
inline constexpr std::size_t max_position_line_size = 4 + 254 * 7;

// Room for any position line. The writer stores tokens in whole four-byte pieces, so it writes up
// to two bytes past the end of the text: one after a two-digit tick ("FF "), two after a one-digit
// tick ("F "), and a line whose last tick has one digit is a byte shorter than the longest. Hence
// the spare byte.
struct PositionLineBuffer {
  std::array<char, max_position_line_size + 1> bytes;
};

// The position line written into the caller's buffer, without allocating; the view points into
// the buffer and lasts until it is written again. The inputs are whole numbers in the ranges of
// their questions (calculator/questions.h: 3 to 256 rows, 2 to rows - 1 notes, 1 to 256 ticks);
// for anything else the line is empty.
std::string_view write_position_line(float rows, float notes, float ticks,
                                     PositionLineBuffer& buffer);

// "0:0 " and then one "row:tick " token for every further note, without a line end; empty for
// inputs outside the range above.
std::string position_line(float rows, float notes, float ticks);
