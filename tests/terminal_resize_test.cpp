// The real program on a terminal that changes size: a resize is invisible in the result. After any
// resizes, at any moments, every row and the cursor are what the same keys give on a terminal that
// had the final size from the start, down to a single cell; a terminal that gives its size late,
// or says it does not know it, is taken up as soon as it does.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_rows.h"

namespace {

using platform::Coord;
using std::chrono::milliseconds;

// Keys for the program, or the terminal taking a new size.
struct Action {
  std::string keys;
  Coord resize{};
};

struct Script {
  Coord start;
  bool size_unknown = false;  // the terminal says 0 x 0 at first
  std::vector<Action> actions;
};

Coord final_size(const Script& script) {
  Coord size = script.start;
  for (const Action& action : script.actions)
    if (action.keys.empty()) size = action.resize;
  return size;
}

// The program on a terminal of `size`, given the script's keys from its first question on, with
// its resizes when `resizing`. Resizes come at random moments: the keys before them may or may not
// have been taken in yet.
std::unique_ptr<PtySession> play(const Script& script, Coord size, bool resizing,
                                 std::mt19937& random) {
  PtyOptions options = utf8_terminal(size);
  options.size_unknown = resizing && script.size_unknown;
  auto session = PtySession::run_program(options);
  EXPECT_TRUE(wait_for_first_question(*session)) << "at " << size.column << "x" << size.row;
  for (const Action& action : script.actions) {
    // A lone Esc is the Esc key only when no key follows it within a moment of the program
    // reading it: the program takes it in idle, and nothing follows for a while.
    const bool lone_escape = action.keys == "\x1b";
    if (lone_escape) {
      EXPECT_TRUE(session->wait_until_idle()) << "before a lone Esc";
    }
    if (action.keys.empty()) {
      if (resizing) session->resize(action.resize.column, action.resize.row);
    } else {
      session->send(action.keys);
    }
    session->pump(milliseconds(lone_escape ? 200 : std::uniform_int_distribution(0, 15)(random)));
  }
  EXPECT_TRUE(session->wait_until_idle()) << "after the script";
  return session;
}

std::string described(const ScreenShot& shot) {
  std::string text;
  for (const std::string& row : trimmed(shot.rows))
    text += "|" + row + "\n";
  return text + "cursor " + std::to_string(shot.cursor.column) + "," +
         std::to_string(shot.cursor.row) + (shot.cursor.visible ? "" : " hidden");
}

void expect_invisible_resizes(const Script& script, unsigned seed) {
  std::mt19937 random(seed);
  const Coord size = final_size(script);
  const auto from_the_start = play(script, size, false, random);
  const ScreenShot expected = from_the_start->screen_shot();
  const auto resized = play(script, script.start, true, random);
  const bool same = resized->wait_until(
      [&] {
        const ScreenShot seen = resized->screen_shot();
        return seen.rows == expected.rows && seen.cursor.visible == expected.cursor.visible &&
               (!seen.cursor.visible || (seen.cursor.column == expected.cursor.column &&
                                         seen.cursor.row == expected.cursor.row));
      },
      milliseconds(3000));
  EXPECT_TRUE(same) << "at " << size.column << "x" << size.row << ", resized:\n"
                    << described(resized->screen_shot()) << "\nfrom the start:\n"
                    << described(expected);
}

const std::string left = "\x1b[D";
const std::string right = "\x1b[C";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string delete_key = "\x1b[3~";

struct FixedCase {
  const char* name;
  Script script;
};

void PrintTo(const FixedCase& test, std::ostream* out) {
  *out << test.name;
}

class TerminalResizes : public testing::TestWithParam<FixedCase> {};

TEST_P(TerminalResizes, AreInvisibleInTheResult) {
  expect_invisible_resizes(GetParam().script, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalResizes,
    testing::Values(
        // A terminal that starts as one cell and gets its real size a moment later.
        FixedCase{"OneCellThenItsRealSize",
                  {{1, 1}, false, {{"", {80, 24}}, {"13\r4\r6\ry\r"}, {"100\r7"}}}},
        // A terminal that does not know its size at first: 80 x 24 until it does.
        FixedCase{"UnknownSizeThenALargeOne",
                  {{80, 24}, true, {{"256\r255\r256\r"}, {"", {200, 50}}, {"y\r12"}}}},
        // A long answer on screen, narrowed and widened; the question that follows is typed
        // while the terminal is narrow.
        FixedCase{"LongAnswerNarrowedAndWidened",
                  {{80, 24},
                   false,
                   {{"256\r255\r256\r"}, {"", {40, 24}}, {"y\r1"}, {"", {200, 24}}, {"6"}}}},
        // A long answer being typed, with the terminal resized under it, edited at each size.
        FixedCase{"ResizedWhileTyping",
                  {{30, 8},
                   false,
                   {{std::string(70, '1')},
                    {"", {12, 5}},
                    {home},
                    {"2"},
                    {"", {45, 9}},
                    {end + left + left},
                    {"\x7f"},
                    {"", {5, 2}},
                    {delete_key},
                    {"", {30, 8}},
                    {"\r4\r"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Resizes faster than the program can follow, down to a single cell, with keys among them.
TEST(TerminalResizes, RapidResizesDownToOneCell) {
  const Coord sizes[] = {{1, 1}, {2, 3}, {10, 4}, {80, 24}, {5, 2}, {120, 50}, {3, 1}, {33, 7}};
  Script script{{80, 24}, false, {{"1"}}};
  for (int round = 0; round < 60; ++round) {
    script.actions.push_back({"", sizes[round % std::size(sizes)]});
    if (round % 5 == 0) script.actions.push_back({"3\x7f"});  // typed and rubbed out again
  }
  script.actions.push_back({"", {17, 6}});
  script.actions.push_back({"3\r4\r6\r"});
  expect_invisible_resizes(script, 7);
}

// Random sessions: calculations, long answers and editing keys, with the terminal resized at random
// moments to random sizes from a single cell to 250 x 80.
TEST(TerminalResizes, RandomSessionsAreAsAtTheFinalSizeFromTheStart) {
  constexpr int sessions = 6;
  for (unsigned seed = 1; seed <= sessions; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    auto size = [&] {
      return pick(0, 2) == 0 ? Coord{pick(1, 8), pick(1, 5)} : Coord{pick(1, 250), pick(1, 80)};
    };
    Script script{size(), pick(0, 5) == 0, {}};
    const std::string editing[] = {left, right, home, end, "\x7f", delete_key, "\t", "\x1b"};
    for (int step = 0; step < 14; ++step) {
      switch (pick(0, 5)) {
        case 0:
          script.actions.push_back({"", size()});
          break;
        case 1: {
          // A calculation, its position line anything from one token to a few rows long.
          const int rows = pick(3, 256);
          script.actions.push_back({std::to_string(rows) + "\r" +
                                    std::to_string(pick(2, rows - 1)) + "\r" +
                                    std::to_string(pick(1, 256)) + "\ry\r"});
          break;
        }
        case 2:
          script.actions.push_back({std::string(static_cast<std::size_t>(pick(20, 300)),
                                                static_cast<char>('0' + pick(0, 9)))});
          break;
        case 3:
          script.actions.push_back({editing[pick(0, std::size(editing) - 1)]});
          break;
        case 4:
          script.actions.push_back({"\r"});
          break;
        default:
          script.actions.push_back({std::to_string(pick(0, 99999))});
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    expect_invisible_resizes(script, seed);
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
