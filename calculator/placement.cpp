#include "calculator/placement.h"

#include <cassert>
#include <cstring>

#include "calculator/questions.h"

namespace {

// One half of a token, kept in four bytes so that it is copied in one move.
struct TokenPiece {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
};

// The text of every value below 256, as `text_of` writes it, followed by `separator`. Made when the
// program is compiled; a text that did not fit a piece would stop the compilation.
constexpr std::array<TokenPiece, 256> make_pieces(Digits (*text_of)(int), char separator) {
  std::array<TokenPiece, 256> pieces{};
  for (int value = 0; value < static_cast<int>(pieces.size()); ++value) {
    const Digits digits = text_of(value);
    TokenPiece& piece = pieces[static_cast<std::size_t>(value)];
    for (std::size_t i = 0; i < digits.size; ++i)
      piece.bytes[i] = digits.characters[i];
    piece.bytes[digits.size] = separator;
    piece.size = static_cast<std::uint8_t>(digits.size + 1);
  }
  return pieces;
}

// "row:" for every row a token can name: rows stay below R, which is at most 256.
constexpr std::array<TokenPiece, 256> row_pieces = make_pieces(decimal_text, ':');

// "tick " for every tick a token can hold: a tick equal to T is carried, so ticks stay below 256.
constexpr std::array<TokenPiece, 256> tick_pieces = make_pieces(hex_text, ' ');
static_assert(rows_question.highest <= row_pieces.size() &&
                  ticks_question.highest <= tick_pieces.size(),
              "every row and tick of a line in range has its piece");

char* put_piece(char* out, const TokenPiece& piece) {
  std::memcpy(out, piece.bytes.data(), piece.bytes.size());
  return out + piece.size;
}

char* put_token(char* out, int row, std::uint32_t tick) {
  out = put_piece(out, row_pieces[static_cast<std::size_t>(row)]);
  return put_piece(out, tick_pieces[tick]);
}

// Positions are handled as whole numbers of 2^-52 rows: the row in the high bits, the fraction of
// the row in the low 52. A position is at least one step, which is more than one row, so it is a
// multiple of 2^-52; below 256 rows it needs at most 60 bits. Scaling by a power of two and
// truncating are exact, so nothing is rounded on the way in.
constexpr int fraction_bits = 52;
constexpr double fixed_point_scale = 0x1p52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;

// product / 2^52 rounded to the nearest integer, ties to even: a remainder of exactly one half
// rounds up only when the quotient is odd.
std::uint64_t rounded_fixed_point(std::uint64_t product) {
  constexpr std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
  const std::uint64_t odd = (product >> fraction_bits) & 1;
  return (product + half - 1 + odd) >> fraction_bits;
}

bool answers(float value, const Question& question) {
  return in_range(value, question) && static_cast<float>(static_cast<int>(value)) == value;
}

}  // namespace

std::string_view write_position_line(float rows, float notes, float ticks,
                                     PositionLineBuffer& buffer) {
  // Only there does a line fit the buffer and the fixed-point form below hold.
  if (!answers(rows, rows_question) || !answers(notes, notes_question(rows)) ||
      !answers(ticks, ticks_question))
    return {};
  const auto whole_ticks = static_cast<std::uint32_t>(ticks);

  char* const begin = buffer.bytes.data();
  char* out = put_token(begin, 0, 0);  // the first note sits at row 0, tick 0

  // The quotient and each sum are rounded to nearest, ties to even: the mode the program sets at
  // start. The position is accumulated note by note; k × step would differ in the last bits, and
  // those bits decide ticks that lie at a halfway point in exact arithmetic.
  const double step = static_cast<double>(rows) / static_cast<double>(notes);
  const auto note_count = static_cast<int>(notes);
  double position = 0;
  // Each note sits at row floor(position) and tick round((position - row) × T), ties to even; a
  // tick equal to T starts the next row. That is where working from the nearest row boundary puts
  // it too, with fewer branches. After N steps the position reaches the end of the tuplet, the
  // first row of what follows, which gets no token.
  for (int note = 2; note <= note_count; ++note) {
    position += step;
    const auto fixed =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(position * fixed_point_scale));
    auto row = static_cast<int>(fixed >> fraction_bits);
    // The tick comes from the exact product of the fraction and T (at most 52 + 9 bits): a
    // product rounded to double could land on a halfway point that the exact one misses.
    auto tick =
        static_cast<std::uint32_t>(rounded_fixed_point((fixed & fraction_mask) * whole_ticks));
    if (tick == whole_ticks) {
      ++row;
      tick = 0;
    }
    // The pieces cover rows below R and ticks below T: the fraction is below one row.
    assert(row < static_cast<int>(rows) && tick < whole_ticks);
    out = put_token(out, row, tick);
  }
  assert(static_cast<std::size_t>(out - begin) <= max_position_line_size);
  return {begin, static_cast<std::size_t>(out - begin)};
}

std::string position_line(float rows, float notes, float ticks) {
  PositionLineBuffer buffer;
  return std::string(write_position_line(rows, notes, ticks, buffer));
}
