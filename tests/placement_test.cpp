// The placement of a tuplet's notes and the text of the position line.
#include "calculator/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// "0:0 " followed by each token and one space.
std::string line_of(const std::vector<std::string>& tokens) {
  std::string line = "0:0 ";
  for (const std::string& token : tokens)
    line += token + " ";
  return line;
}

struct LineCase {
  float rows, notes, ticks;
  std::vector<std::string> tokens;  // after the first, "0:0"
};

TEST(PositionLine, WritesTheTokensOfEachNote) {
  const LineCase cases[] = {
      {3, 2, 6, {"1:3"}},
      {3, 2, 7, {"1:4"}},
      {3, 2, 1, {"1:0"}},  // halfway through a row with one tick: tick 0, the even one
      {3, 2, 256, {"1:80"}},
      {4, 2, 6, {"2:0"}},  // exactly on a row boundary
      {6, 3, 4, {"2:0", "4:0"}},
      {4, 3, 6, {"1:2", "2:4"}},
      {5, 3, 6, {"1:4", "3:2"}},
      {13, 4, 6, {"3:2", "6:3", "9:4"}},  // products 1.5 and 4.5 go to the even tick
      {255, 2, 3, {"127:2"}},
      // Accumulated positions lie just above 7/6 and 35/6: 1:1, not 1:0; 6:0, not 5:2.
      {7, 6, 3, {"1:1", "2:1", "3:2", "4:2", "6:0"}},
      // Accumulated positions lie just below 7.7 and 9.9, where 7 × step and 9 × step lie above.
      {11, 10, 5, {"1:1", "2:1", "3:2", "4:2", "5:2", "6:3", "7:3", "8:4", "9:4"}},
      // The exact product of 0.7 (as a double) and 5 lies just below 3.5: 1:3, not 1:4.
      {17, 10, 5, {"1:3", "3:2", "5:0", "6:4", "8:2", "10:1", "11:4", "13:3", "15:1"}},
      // Likewise just below 17.5: 1:11, not 1:12.
      {11, 6, 21, {"1:11", "3:E", "5:A", "7:7", "9:3"}},
      // Ticks of 2 = T near 9.82 and 10.91 are carried to the next row.
      {12, 11, 2, {"1:0", "2:0", "3:1", "4:1", "5:1", "6:1", "7:1", "8:1", "10:0", "11:0"}},
      {12, 7, 1, {"2:0", "3:0", "5:0", "7:0", "9:0", "10:0"}},
      {6, 5, 12, {"1:2", "2:5", "3:7", "4:A"}},
      {10, 3, 16, {"3:5", "6:B"}},
      {256, 3, 256, {"85:55", "170:AB"}},
      {256, 2, 1, {"128:0"}},
      {100, 7, 255, {"14:49", "28:92", "42:DB", "57:24", "71:6D", "85:B6"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " / " << c.notes << " / " << c.ticks);
    EXPECT_EQ(position_line(c.rows, c.notes, c.ticks), line_of(c.tokens));
  }
}

TEST(PositionLine, ExactProductDecidesTicksThatADoubleProductWouldTie) {
  // The exact product lies just above 12.5 here, where the product rounded to double is 12.5.
  EXPECT_EQ(position_line(253, 38, 19).substr(0, 8), "0:0 6:D ");
}

TEST(PositionLine, LongestLineSkipsTickEightyAndNeverWritesOneHundred) {
  // Row k at tick k up to 127:7F, then row k at tick k + 1 from 128:81 to 254:FF.
  std::vector<std::string> tokens;
  for (int row = 1; row <= 254; ++row) {
    const int tick = row <= 127 ? row : row + 1;
    char token[16];
    std::snprintf(token, sizeof token, "%d:%X", row, static_cast<unsigned>(tick));
    tokens.push_back(token);
  }
  const std::string line = position_line(256, 255, 256);
  EXPECT_EQ(line, line_of(tokens));
  EXPECT_LE(line.size(), max_position_line_size);
}

TEST(PositionLine, InputsOutsideTheirRangeGiveAnEmptyLine) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float not_a_number = std::numeric_limits<float>::quiet_NaN();
  const float cases[][3] = {
      {2, 1, 6},
      {257, 2, 6},
      {4, 4, 6},
      {4, 1, 6},
      {3, 1000, 6},
      {20, -3, 6},
      {20, 0, 6},
      {4, 3, 0},
      {4, 3, 257},
      {3.5f, 2, 6},
      {10, 2.5f, 6},
      {10, 3, 6.5f},
      {infinity, 3, 6},
      {not_a_number, 2, 6},
      {10, not_a_number, 6},
      {10, 3, infinity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " / " << c[1] << " / " << c[2]);
    EXPECT_EQ(position_line(c[0], c[1], c[2]), "");
  }
}

struct RoundCase {
  double value;
  int nearest;
};

constexpr double infinity = std::numeric_limits<double>::infinity();

const RoundCase round_cases[] = {
    {0, 0},
    {2.5, 2},
    {3.5, 4},
    {-2.5, -2},
    {0.5, 0},
    {-0.5, 0},
    {1.5, 2},
    {2.6, 3},
    {0.49999999999999994, 0},
    {256.4, 256},
    {256.5, 256},
    {257.5, 258},
    {-3, -3},
    {32767, 32767},
    {32767.49, 32767},
    {32767.5, -32768},
    {-32768, -32768},
    {-32767.5, -32768},
    {-32768.5, -32768},
    {-32768.51, -32768},
    {-32766.5, -32766},
    {1e10, -32768},
    {-40000, -32768},
    {infinity, -32768},
    {-infinity, -32768},
    {std::numeric_limits<double>::quiet_NaN(), -32768},
};

TEST(RoundToInt16, RoundsTiesToEvenAndGivesTheLowestValueOutOfRange) {
  for (const RoundCase& c : round_cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(round_to_int16(c.value), c.nearest);
    EXPECT_EQ(round_to_int16(static_cast<long double>(c.value)), c.nearest);
    const auto single = static_cast<float>(c.value);
    if (static_cast<double>(single) == c.value || std::isnan(c.value)) {
      EXPECT_EQ(round_to_int16(single), c.nearest);
    }
  }
}

// The value through a volatile, so that the compiler cannot work out a rounding ahead of time in
// its own rounding mode.
template <typename Real>
Real at_run_time(Real value) {
  volatile Real kept = value;
  return kept;
}

TEST(RoundToInt16, GivesTheSameUnderEveryRoundingMode) {
  const int saved = std::fegetround();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const RoundCase& c : round_cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", value " << c.value);
      EXPECT_EQ(round_to_int16(at_run_time(c.value)), c.nearest);
      EXPECT_EQ(round_to_int16(at_run_time(static_cast<long double>(c.value))), c.nearest);
      const auto single = static_cast<float>(c.value);
      if (static_cast<double>(single) == c.value || std::isnan(c.value)) {
        EXPECT_EQ(round_to_int16(at_run_time(single)), c.nearest);
      }
    }
  }
  std::fesetround(saved);
}

TEST(RoundToInt16, UsesTheFullWidthOfAnExtendedValue) {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    GTEST_SKIP() << "long double has no more significand bits than double here";
  } else {
    // Just beside a halfway point, closer than a double can tell.
    EXPECT_EQ(round_to_int16(2.5L + 0x1p-60L), 3);
    EXPECT_EQ(round_to_int16(3.5L - 0x1p-60L), 3);
    EXPECT_EQ(round_to_int16(0.5L + 0x1p-63L), 1);
    EXPECT_EQ(round_to_int16(32767.5L - 0x1p-48L), 32767);
  }
}

TEST(TokenText, DecimalHasNoSignNorLeadingZeros) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"},     {7, "7"},         {10, "10"}, {100, "100"},
      {255, "255"}, {32767, "32767"}, {-5, "5"},  {std::numeric_limits<int>::min(), "2147483648"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(decimal_text(value).view(), text) << "value " << value;
}

TEST(TokenText, HexIsUpperCaseLow16BitsWithoutLeadingZeros) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"},        {9, "9"},     {10, "A"},         {15, "F"},
      {16, "10"},      {255, "FF"},  {256, "100"},      {0xABCD, "ABCD"},
      {65535, "FFFF"}, {65536, "0"}, {0x12345, "2345"}, {-1, "FFFF"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(hex_text(value).view(), text) << "value " << value;
}

// The note-by-note placement of one tuplet: each note after the first placed from the nearest row
// boundary, stopping when the position reaches the end of the tuplet. The position and its part of
// a row do not depend on the ticks per row, so one placement serves the lines of every T.
struct NoteByNote {
  int placed = 0;  // notes placed before the end was reached: N - 1 when right
  // For each of them, the row it lies on before a tick of T carries it to the next, and its part
  // of a row past that row's start, exactly (at most 52 significant bits).
  std::array<int, 256> row{};
  std::array<double, 256> fraction{};
};

// Needs rounding to nearest. A step is more than one row, so fewer than 256 notes fit.
NoteByNote note_by_note(int rows, int notes) {
  NoteByNote placement;
  const double step = static_cast<double>(rows) / notes;
  double position = 0;
  for (std::size_t note = 0; note < placement.row.size(); ++note) {
    position += step;
    const long nearest = std::lrint(position);
    if (nearest == rows || position > rows) break;
    const auto row = static_cast<int>(nearest >= position ? nearest - 1 : nearest);
    placement.row[note] = row;
    placement.fraction[note] = position - row;
    ++placement.placed;
  }
  return placement;
}

// A token as the line writes it, "row:tick " with the row in decimal and the tick in upper-case
// hexadecimal, neither with a leading zero: made with printf, for the check below.
struct TokenText {
  std::array<char, 8> bytes{};
  std::size_t size = 0;
};

// Every token a line may hold, rows 1 to 255 and ticks 0 to FF (row * 256 + tick), so that the
// expected line costs no formatting.
const std::vector<TokenText>& token_texts() {
  static const std::vector<TokenText> texts = [] {
    std::vector<TokenText> made(256 * 256);
    for (int row = 0; row < 256; ++row) {
      for (int tick = 0; tick < 256; ++tick) {
        char token[16];
        const int size = std::snprintf(token, sizeof token, "%d:%X ", row,
                                       static_cast<unsigned>(tick));
        TokenText& text = made[static_cast<std::size_t>(row * 256 + tick)];
        std::copy_n(token, size, text.bytes.begin());
        text.size = static_cast<std::size_t>(size);
      }
    }
    return made;
  }();
  return texts;
}

// The line that the note-by-note placement gives at T ticks per row: "0:0 " and a token for each
// note placed, each tick the note's part of a row times T, taken exactly in extended precision
// (the program instead works on the significand as an integer, in the closed form) and rounded to
// nearest. Empty when a note falls outside rows 1 to 255 or ticks 0 to FF, which no line may
// hold. Needs rounding to nearest.
struct ExpectedLine {
  std::array<char, 4 + 255 * sizeof(TokenText::bytes)> bytes;
};

std::string_view expected_line(const NoteByNote& placement, int ticks, ExpectedLine& out) {
  const std::vector<TokenText>& texts = token_texts();
  char* end = std::copy_n("0:0 ", 4, out.bytes.begin());
  const auto whole_row = static_cast<long double>(ticks);
  for (std::size_t note = 0; note < static_cast<std::size_t>(placement.placed); ++note) {
    // The product has at most 52 + 9 significant bits: exact in a 64-bit significand. Added to
    // 2^63, whose last place is 1, it is rounded to a whole number, ties to even, and taking 2^63
    // away again is exact: the same as rintl, at a fraction of its cost. A whole number of at
    // most 256, which a double holds exactly.
    const long double tick_exactly = (placement.fraction[note] * whole_row + 0x1p63L) - 0x1p63L;
    auto tick = static_cast<int>(static_cast<double>(tick_exactly));
    int row = placement.row[note];
    if (tick == ticks) {
      ++row;
      tick = 0;
    }
    if (row < 1 || row > 255 || tick < 0 || tick > 0xFF) return {};
    const TokenText& token = texts[static_cast<std::size_t>(row * 256 + tick)];
    std::copy_n(token.bytes.begin(), token.bytes.size(), end);
    end += token.size;
  }
  return {out.bytes.data(), static_cast<std::size_t>(end - out.bytes.data())};
}

// What is wrong with `line`, the line of rows / notes / ticks, measured against the note-by-note
// placement of rows / notes. Also checks the shape: "0:0 " and N − 1 tokens after it, rows 1 to
// 255, ticks up to FF, no leading zeros. Empty when the line is right. Needs rounding to nearest.
std::string fault_in_line(const NoteByNote& placement, int notes, int ticks,
                          std::string_view line, ExpectedLine& room) {
  if (line.substr(0, 4) != "0:0 ") return "does not begin with \"0:0 \"";
  if (placement.placed != notes - 1)
    return "the end reached after " + std::to_string(placement.placed + 1) + " steps";
  const std::string_view expected = expected_line(placement, ticks, room);
  if (expected.empty()) return "a note placed outside rows 1 to 255 or ticks 0 to FF";
  if (line == expected) return {};
  // The first note that differs, token by token.
  std::size_t at = 4;
  for (int note = 2; at < expected.size(); ++note) {
    const std::size_t next = expected.find(' ', at) + 1;
    const std::string_view wanted = expected.substr(at, next - at);
    if (line.substr(at, wanted.size()) != wanted) {
      const std::string_view written = line.substr(at, line.find(' ', at) - at);
      return "note " + std::to_string(note) + ": wrote \"" + std::string(written) +
             "\", expected \"" + std::string(wanted.substr(0, wanted.size() - 1)) + "\"";
    }
    at = next;
  }
  return "more than N - 1 tokens after \"0:0 \"";
}

// The check of the sweep below tells a right line from each kind of wrong one.
TEST(NoteByNotePlacement, FindsEveryKindOfFaultInALine) {
  struct Case {
    int rows, notes, ticks;
    const char* line;
    const char* fault;  // found in what the check says; empty for a right line
  };
  const Case cases[] = {
      {13, 4, 6, "0:0 3:2 6:3 9:4 ", ""},
      {13, 6, 57, "0:0 2:9 4:13 6:1C 8:26 10:2F ", ""},
      {13, 4, 6, "0:1 3:2 6:3 9:4 ", "does not begin"},
      {13, 4, 6, "0:0 3:2 6:4 9:4 ", "note 3: wrote \"6:4\", expected \"6:3\""},
      {13, 4, 6, "0:0 3:2 7:3 9:4 ", "note 3: wrote \"7:3\""},
      {13, 4, 6, "0:0 3:2 6:3 ", "note 4: wrote \"\", expected \"9:4\""},
      {13, 4, 6, "0:0 3:2 6:3 9:4", "note 4"},
      {13, 4, 6, "0:0 3:2 6:3 9:4 12:0 ", "more than N - 1 tokens"},
      {13, 4, 6, "0:0 03:2 6:3 9:4 ", "note 2: wrote \"03:2\""},
      {13, 6, 57, "0:0 2:9 4:13 6:1c 8:26 10:2F ", "note 4: wrote \"6:1c\""},
      {13, 6, 57, "0:0 2:9 4:13 6:01C 8:26 10:2F ", "note 4"},
      // The even neighbour at a halfway point that the double product only seems to hit.
      {13, 6, 57, "0:0 2:A 4:13 6:1C 8:26 10:2F ", "note 2: wrote \"2:A\", expected \"2:9\""},
  };
  const int saved = std::fegetround();
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  ExpectedLine room;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string fault =
        fault_in_line(note_by_note(c.rows, c.notes), c.notes, c.ticks, c.line, room);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }
  std::fesetround(saved);
}

// Under the sanitizers the whole space takes minutes, so there every 13th input is checked: still
// every pair of rows and notes, with ticks spread over their whole range (13 and 256 share no
// factor).
constexpr long checked_every = TUPLETS_SANITIZED ? 13 : 1;

// The place of rows / notes / ticks in the order rows, notes, ticks, counted from 0.
long input_index(int rows, int notes, int ticks) {
  // Rows 3 to R - 1 take 1 to R - 3 note counts, each with 256 ticks.
  const long earlier_rows = 256L * (rows - 3) * (rows - 2) / 2;
  return earlier_rows + 256L * (notes - 2) + (ticks - 1);
}

// What one worker of the sweep found.
struct SweepResult {
  std::string failed_to_start;  // why the worker could not check at all; empty when it did
  long checked = 0;
  std::size_t longest = 0;
  std::vector<std::string> faults;  // at most most_faults_shown
};
constexpr std::size_t most_faults_shown = 20;

// Checks every line of each row count that `next_rows` hands out, until it hands out one below 3,
// in the floating-point environment `environment`, which rounds to nearest. The environment is
// each thread's own, and a new thread may start in another (on Windows, with long double
// arithmetic carried out at 53 bits), so each worker takes it on and checks it.
SweepResult check_rows(const std::function<int()>& next_rows, const std::fenv_t& environment) {
  SweepResult result;
  if (std::fesetenv(&environment) != 0 || std::fegetround() != FE_TONEAREST) {
    result.failed_to_start = "cannot round to nearest";
    return result;
  }
  if (at_run_time(1.0L) + at_run_time(0x1p-63L) == 1.0L) {
    result.failed_to_start = "long double arithmetic is not carried out at 64 bits here";
    return result;
  }
  PositionLineBuffer buffer;
  ExpectedLine expected;
  for (int rows; (rows = next_rows()) >= 3;) {
    for (int notes = 2; notes <= rows - 1; ++notes) {
      const NoteByNote placement = note_by_note(rows, notes);
      for (int ticks = 1; ticks <= 256 && result.faults.size() < most_faults_shown; ++ticks) {
        if (input_index(rows, notes, ticks) % checked_every != 0) continue;
        ++result.checked;
        const std::string_view line =
            write_position_line(static_cast<float>(rows), static_cast<float>(notes),
                                static_cast<float>(ticks), buffer);
        result.longest = std::max(result.longest, line.size());
        const std::string fault = fault_in_line(placement, notes, ticks, line, expected);
        if (fault.empty()) continue;
        result.faults.push_back(std::to_string(rows) + " / " + std::to_string(notes) + " / " +
                                std::to_string(ticks) + ", " + fault + "\n  line: " +
                                std::string(line));
      }
    }
  }
  return result;
}

// Split among a worker for each processor: the row counts go out largest first, each to the next
// worker free, so that the workers end together.
TEST(PositionLine, EveryValidInputMatchesTheNoteByNotePlacement) {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    GTEST_SKIP() << "the check needs an exact product: long double has fewer than 64 "
                    "significand bits here";
  } else {
    // The test's own environment, with rounding to nearest: the workers' (this thread is one of
    // them). Its own is put back afterwards.
    std::fenv_t saved;
    ASSERT_EQ(std::fegetenv(&saved), 0);
    ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
    std::fenv_t environment;
    ASSERT_EQ(std::fegetenv(&environment), 0);
    std::atomic<int> rows_left{256};
    const std::function<int()> next_rows = [&] { return rows_left.fetch_sub(1); };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<SweepResult> results(workers);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i)
      threads.emplace_back([&, i] { results[i] = check_rows(next_rows, environment); });
    results[0] = check_rows(next_rows, environment);
    for (std::thread& thread : threads)
      thread.join();
    std::fesetenv(&saved);

    long checked = 0;
    std::size_t longest = 0;
    std::size_t faults = 0;
    for (const SweepResult& result : results) {
      EXPECT_EQ(result.failed_to_start, "");
      checked += result.checked;
      longest = std::max(longest, result.longest);
      for (const std::string& fault : result.faults) {
        if (faults++ < most_faults_shown) ADD_FAILURE() << fault;
      }
    }
    EXPECT_EQ(faults, 0u);
    if (faults == 0) {
      // Every input was checked, once (or every 13th under the sanitizers).
      EXPECT_EQ(checked, (input_index(257, 2, 1) + checked_every - 1) / checked_every);
    }
    // The buffer's bound holds for every line the program writes.
    EXPECT_LE(longest, max_position_line_size);
  }
}

}  // namespace
