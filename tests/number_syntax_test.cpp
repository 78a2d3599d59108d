// The number syntax on its own: how much of an item its number takes, and which texts are one
// number and nothing else, as the command line needs them.
#include "console/number_syntax.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

TEST(ReadItemNumber, TakesTheNumberAtTheStartOfTheItem) {
  struct Case {
    std::string item;
    bool floating;
    float value;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      // Integer routes: blanks and a sign count when digits follow them.
      {"12", false, 12, 2},
      {"12abc", false, 12, 2},
      {"  +7x", false, 7, 4},
      {"-3", false, -3, 2},
      {"abc", false, 0, 0},
      {"-", false, 0, 0},
      {"", false, 0, 0},
      {"1234567890123", false, 1234567954432.0f, 13},
      // Radix forms: the letter counts only with a digit after it.
      {"&HFF", false, 255, 4},
      {"&H1G", false, 1, 3},
      {"&17", false, 15, 3},
      {"&8", false, 0, 0},
      {"&H", false, 0, 0},
      {"&", false, 0, 0},
      // Floating route.
      {"1.5.5", true, 1.5f, 3},
      {"12e", true, 12, 2},
      {"1e2", true, 100, 3},
      {"-.5", true, -0.5f, 3},
      {"0x1.8p1", true, 3, 7},
      {"0xg", true, 0, 1},
      {"inf.", true, infinity, 3},
      {"-Infinity.", true, -infinity, 9},
      {"-.", true, 0, 0},
      {"1e999", true, infinity, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("item \"" + c.item + "\"");
    const ItemNumber number = read_item_number(c.item, c.floating);
    EXPECT_EQ(bits(number.value), bits(c.value));
    EXPECT_EQ(number.length, c.length);
    EXPECT_EQ(bits(number.value), bits(convert_item(c.item, c.floating)));
  }
  // A NaN with and without its payload: the value is a NaN either way.
  for (const auto& [item, length] : std::vector<std::pair<std::string, std::size_t>>{
           {"nan.", 3}, {"nan(1f).", 7}, {"nan(1g).", 3}, {"-nan(e)", 7}}) {
    SCOPED_TRACE(item);
    const ItemNumber number = read_item_number(item, true);
    EXPECT_NE(number.value, number.value);
    EXPECT_EQ(number.length, length);
  }
}

// White space before a number is ASCII only, on both routes and on every system: a locale or a
// code page that counts a byte above 127 as white space (0xA0 is one in code page 1252) changes
// nothing. The user's locale is taken, as the program takes it.
TEST(ReadItemNumber, NoByteAbove127IsWhiteSpace) {
  std::setlocale(LC_CTYPE, "");
  for (int byte = 0; byte < 256; ++byte) {
    const bool ascii_space = byte == ' ' || (byte >= '\t' && byte <= '\r');
    if (byte < 128 && !ascii_space) continue;
    const std::string item = std::string(1, static_cast<char>(byte)) + "13";
    SCOPED_TRACE("byte " + std::to_string(byte));
    for (const bool floating : {false, true}) {
      const ItemNumber number = read_item_number(item, floating);
      EXPECT_EQ(number.value, ascii_space ? 13.0f : 0.0f);
      EXPECT_EQ(number.length, ascii_space ? 3u : 0u);
    }
    // As a typed line: a line end ends the line before the number.
    const bool line_end = byte == '\n' || byte == '\r';
    EXPECT_EQ(parse_number(item), ascii_space && !line_end ? 13.0f : 0.0f);
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(WholeNumber, IsOneNumberAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<float> value;  // none: not one number
  };
  const std::vector<Case> cases = {
      // Every form of the questions.
      {"13", 13},
      {"+13", 13},
      {"-3", -3},
      {"2.5", 2.5f},
      {".5", 0.5f},
      {"5.", 5},
      {"1e2", 100},
      {"1d2", 100},
      {"1D2", 100},
      {"&H10", 16},
      {"&hff", 255},
      {"&O17", 15},
      {"&17", 15},
      {"&B101", 5},
      {"&HE", 14},
      {"0x1.8p1", 3},
      {"16777217", 16777216},
      {"1e39", infinity},
      {"inf.", std::nullopt},
      {"\"12\"", 12},
      // Blanks around the number are allowed, as at a question.
      {" 7 ", 7},
      {"\t7", 7},
      {"7  ", 7},
      // Other white space is no blank: a number would read past it, but the argument is more.
      {"\v13", std::nullopt},
      {"13\f", std::nullopt},
      {"\f1.3e1", std::nullopt},
      // Not one number.
      {"", std::nullopt},
      {" ", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1,2", std::nullopt},
      {"1,", std::nullopt},
      {",1", std::nullopt},
      {"\"1,5\"", std::nullopt},
      {"1 2", std::nullopt},
      {"1\n", std::nullopt},
      {"1\r", std::nullopt},
      {"1.5.5", std::nullopt},
      {"12e", std::nullopt},
      {"&H", std::nullopt},
      {"&H1G", std::nullopt},
      {"&H1.5", std::nullopt},
      {"&8", std::nullopt},
      {"&", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"-", std::nullopt},
      {"3-", std::nullopt},
      {"--3", std::nullopt},
      // At the limit of an item and beyond it.
      {std::string(65, '0') + "15", 15},
      {std::string(66, '0') + "15", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const std::optional<float> value = whole_number(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_EQ(bits(*value), bits(*c.value));
      // The same value the number has at a question.
      EXPECT_EQ(bits(*value), bits(parse_number(c.text)));
    }
  }
  // A NaN can be one number too (the "e" in its payload sends it to the floating route); the range
  // test rejects it. With anything after it, it is not.
  const std::optional<float> nan = whole_number("nan(e)");
  ASSERT_TRUE(nan.has_value());
  EXPECT_NE(*nan, *nan);
  EXPECT_FALSE(whole_number("nan(e).").has_value());
}

// Every public test vector that fits one item is one whole number, of the value it has at a
// question.
TEST(WholeNumber, PeerVectorsAreWholeNumbers) {
  const std::filesystem::path folder = PEER_VECTORS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no test vectors at " << folder;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      std::istringstream fields(line);
      std::string half, single, dual, quad, text;
      fields >> half >> single >> dual >> quad >> text;
      if (text.empty() || text.size() > item_limit) continue;
      const std::optional<float> value = whole_number(text);
      ASSERT_TRUE(value.has_value()) << text << " in " << entry.path().filename();
      ASSERT_EQ(bits(*value), bits(parse_number(text))) << text;
      ++checked;
    }
  }
  EXPECT_GE(checked, 10000);
}

}  // namespace
