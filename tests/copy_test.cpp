// What a user copies off the screen: every line the program wrote comes out as one line, and only
// that line, whatever the size and after any resizes. Text that wraps on the screen reaches the
// terminal through the terminal's own autowrap, so that the terminal takes the rows for one line;
// a line end is a line end, and rows joined by an earlier, longer text or by the terminal's own
// reflow are parted again. Run in tmux, whose copy of a pane joins the rows it knows to be one line
// (`capture-pane -J`).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calculator/placement.h"
#include "platform/platform.h"

namespace {

using platform::Coord;

// Runs a shell command; its standard output, or none when it failed.
std::optional<std::string> output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, count);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// `text` quoted for the shell.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string without_trailing_blanks(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// A tmux server of its own, whose sessions each run the program on a pane of their own size. Many
// sessions run side by side; the commands for all of them go to the server at once.
class Tmux {
 public:
  Tmux()
      : tmux_("tmux -f /dev/null -L tuplets-copy-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(++servers_made) + " ") {}
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  ~Tmux() { output_of(tmux_ + "kill-server 2>/dev/null"); }

  static bool installed() { return output_of("command -v tmux").has_value(); }

  // Tmux commands for the sessions, each as its words; run in order.
  bool run(const std::vector<std::string>& commands) { return output(commands).has_value(); }
  // The same, with what they print; none when one failed. As many go to tmux at once as it takes
  // in one message.
  std::optional<std::string> output(const std::vector<std::string>& commands) {
    constexpr std::size_t longest_message = 8000;
    std::optional<std::string> printed = "";
    std::string line;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (!line.empty()) line += " \\; ";
      line += commands[i];
      const bool last = i + 1 == commands.size();
      if (last || line.size() + commands[i + 1].size() > longest_message) {
        const std::optional<std::string> part = output_of(tmux_ + line);
        if (!part) printed.reset();
        if (printed) *printed += *part;
        line.clear();
      }
    }
    return printed;
  }
  static std::string start(const std::string& session, Coord size) {
    return "new-session -d -s " + session + " -x " + std::to_string(size.column) + " -y " +
           std::to_string(size.row) + " " + quoted("LC_ALL=C.UTF-8 " TUPLETS_BINARY "; sleep 600");
  }
  // tmux send-keys words: text, or key names such as Enter.
  static std::string keys(const std::string& session, const std::string& words) {
    return "send-keys -t " + session + " " + words;
  }
  static std::string text(const std::string& session, const std::string& literal) {
    return "send-keys -t " + session + " -l " + quoted(literal);
  }
  static std::string resize(const std::string& session, Coord size) {
    return "resize-window -t " + session + " -x " + std::to_string(size.column) + " -y " +
           std::to_string(size.row);
  }

  // Each session's lines, from the start of its history or only those on the screen, with the
  // rows the terminal took for one line joined; all taken at once.
  std::vector<std::vector<std::string>> joined_lines(const std::vector<std::string>& sessions,
                                                     bool with_history) {
    static const std::string between = "== next pane ==";
    std::vector<std::string> captures;
    for (const std::string& session : sessions) {
      captures.push_back("capture-pane -p -J " + std::string(with_history ? "-S - " : "") + "-t " +
                         session);
      captures.push_back("display-message -p " + quoted(between));
    }
    std::vector<std::vector<std::string>> panes(1);
    for (std::string& line : lines_of(output(captures).value_or(""))) {
      if (line == between) {
        panes.emplace_back();
      } else {
        panes.back().push_back(std::move(line));
      }
    }
    panes.resize(sessions.size());
    return panes;
  }
  std::vector<std::string> joined_lines(const std::string& session, bool with_history) {
    return joined_lines(std::vector<std::string>{session}, with_history)[0];
  }

  // Waits until the screen of each session has stayed the same for a while: the programs have
  // written what they had to.
  void wait_until_still(const std::vector<std::string>& sessions) {
    std::vector<std::vector<std::string>> before;
    for (int tries = 0, still = 0; tries < 400 && still < 5; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<std::vector<std::string>> now = joined_lines(sessions, false);
      still = now == before ? still + 1 : 0;
      before = std::move(now);
    }
  }

  // Waits until every session shows a line that begins with `text`.
  bool wait_for_line(const std::vector<std::string>& sessions, const std::string& text) {
    for (int tries = 0; tries < 500; ++tries) {
      bool everywhere = true;
      for (const std::vector<std::string>& lines : joined_lines(sessions, true)) {
        bool found = false;
        for (const std::string& line : lines)
          found = found || line.starts_with(text);
        everywhere = everywhere && found;
      }
      if (everywhere) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  // A server of its own for every test: one that is still going away never takes the next.
  static inline int servers_made = 0;
  std::string tmux_;
};

// Whether the lines hold `line` whole, as one line of its own (trailing blanks aside).
bool holds_whole(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& candidate : lines)
    if (without_trailing_blanks(candidate) == without_trailing_blanks(line)) return true;
  return false;
}

const std::string calculation = "256 Enter 255 Enter 256 Enter";
const std::string long_answer(150, '7');

struct CopyCase {
  const char* name;
  Coord size;
  std::string keys;    // typed, as tmux send-keys words
  std::string shown;   // then shows on a line of its own, whole
  Coord resized_to{};  // a resize after the keys, when not 0 x 0: the line shows on the screen
};

void PrintTo(const CopyCase& test, std::ostream* out) {
  *out << test.name;
}

class LongLines : public testing::TestWithParam<CopyCase> {};

TEST_P(LongLines, CopyWhole) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  const CopyCase& test = GetParam();
  Tmux tmux;
  ASSERT_TRUE(tmux.run({Tmux::start("copy", test.size)}));
  ASSERT_TRUE(tmux.wait_for_line({"copy"}, "Rows? "));
  tmux.run({Tmux::keys("copy", test.keys)});
  ASSERT_TRUE(tmux.wait_for_line({"copy"}, test.shown.substr(0, 30)));
  const bool resized = test.resized_to.column > 0;
  if (resized) {
    tmux.run({Tmux::resize("copy", test.resized_to)});
    tmux.wait_until_still({"copy"});
  }
  const std::vector<std::string> lines = tmux.joined_lines("copy", !resized);
  EXPECT_TRUE(holds_whole(lines, test.shown)) << testing::PrintToString(lines);
}

const std::string position = position_line(256, 255, 256);

INSTANTIATE_TEST_SUITE_P(
    Sizes, LongLines,
    testing::Values(
        CopyCase{"FortyByTen", {40, 10}, calculation, position},
        CopyCase{
            "EightyByTwentyFourTwice", {80, 24}, calculation + " y Enter " + calculation, position},
        CopyCase{"HundredBySeven", {100, 7}, calculation, position},
        CopyCase{"ATypedAnswer", {23, 5}, long_answer, "Rows? " + long_answer},
        CopyCase{"RepaintedNarrower", {80, 24}, long_answer, "Rows? " + long_answer, {31, 9}},
        CopyCase{"RepaintedWider", {40, 10}, calculation, position, {200, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every width from 1 to 120, each in a session of its own.
constexpr int widest = 120;
std::string session_at(int width, const std::string& what = "w") {
  return what + "-" + std::to_string(width);
}
std::vector<std::string> sessions_at_every_width(const char* what = "w") {
  std::vector<std::string> sessions;
  for (int width = 1; width <= widest; ++width)
    sessions.push_back(session_at(width, what));
  return sessions;
}

// Checks `check` on the joined lines of the session at every width; lists the widths it fails at.
template <typename Check>
void expect_at_every_width(Tmux& tmux, bool with_history, const char* what, Check check) {
  const auto copies = tmux.joined_lines(sessions_at_every_width(what), with_history);
  std::string failed;
  for (int width = 1; width <= widest; ++width) {
    if (!check(copies[static_cast<std::size_t>(width - 1)], width))
      failed += " " + std::to_string(width);
  }
  EXPECT_EQ(failed, "") << "fails at these widths";
}

// The lines in order, each whole: one line each, with nothing glued to them.
bool hold_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  std::size_t next = 0;
  for (const std::string& line : lines) {
    if (next < wanted.size() &&
        without_trailing_blanks(line) == without_trailing_blanks(wanted[next]))
      ++next;
  }
  return next == wanted.size();
}

// A screen full of calculations laid out again narrower: the terminal reflows its rows and marks
// some of them as going on at the next; the repaint writes other text there, and a row of it that
// does not go on must not copy as joined to the row below.
TEST(CopiedWhole, AfterTheScreenIsLaidOutAgain) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  const std::string answer(100, 'a');
  const std::string typed = "13 Enter 4 Enter 6 Enter";
  // Tall enough to show the position line, the answer and the question after them, with the
  // empty row that a line end leaves after a line that fills its last row.
  auto size_at = [](int width) {
    const auto rows_of = [&](int length) { return (length + width - 1) / width; };
    return Coord{width, std::max(20, rows_of(16) + rows_of(115) + rows_of(15) + 4)};
  };
  Tmux tmux;
  std::vector<std::string> start;
  for (int width = 1; width <= widest; ++width) {
    start.push_back(Tmux::start(session_at(width), {60, 20}));
    start.push_back(Tmux::start(session_at(width, "fresh"), size_at(width)));
  }
  ASSERT_TRUE(tmux.run(start));
  const std::vector<std::string> resized = sessions_at_every_width();
  const std::vector<std::string> fresh = sessions_at_every_width("fresh");
  ASSERT_TRUE(tmux.wait_for_line(resized, "Rows?"));
  ASSERT_TRUE(tmux.wait_for_line(fresh, "Rows?"));
  std::vector<std::string> keys;
  for (int width = 1; width <= widest; ++width) {
    for (const std::string& session : {session_at(width), session_at(width, "fresh")}) {
      keys.push_back(Tmux::keys(session, typed));
      keys.push_back(Tmux::text(session, answer));
      keys.push_back(Tmux::keys(session, "Enter"));
    }
  }
  tmux.run(keys);
  ASSERT_TRUE(tmux.wait_for_line(resized, "Another? (y/n) a"));
  std::vector<std::string> resizes;
  for (int width = 1; width <= widest; ++width)
    resizes.push_back(Tmux::resize(session_at(width), size_at(width)));
  tmux.run(resizes);
  tmux.wait_until_still(resized);
  tmux.wait_until_still(fresh);

  const std::vector<std::string> wanted = {"0:0 3:2 6:3 9:4", "Another? (y/n) " + answer,
                                           "Another? (y/n)"};
  expect_at_every_width(tmux, false, "w",
                        [&](const auto& lines, int) { return hold_in_order(lines, wanted); });
  // And the copy of the screen is what a terminal of that size from the start gives.
  const auto fresh_copies = tmux.joined_lines(fresh, false);
  expect_at_every_width(tmux, false, "w", [&](const auto& lines, int width) {
    const std::vector<std::string>& expected = fresh_copies[static_cast<std::size_t>(width - 1)];
    if (lines.size() != expected.size()) return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (without_trailing_blanks(lines[i]) != without_trailing_blanks(expected[i])) return false;
    return true;
  });
}

// An answer that wrapped onto a second row, cut back to one with Backspace: the line end after it
// ends its line there, and the question asked again starts a line of its own. Eight rows, or as
// many as the question and the answer take: the characters rubbed out are still on the screen.
TEST(CopiedWhole, AnAnswerShortenedByARow) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  Tmux tmux;
  std::vector<std::string> start;
  for (int width = 1; width <= widest; ++width)
    start.push_back(Tmux::start(session_at(width), {width, std::max(8, 46 / width + 3)}));
  ASSERT_TRUE(tmux.run(start));
  const std::vector<std::string> sessions = sessions_at_every_width();
  ASSERT_TRUE(tmux.wait_for_line(sessions, "Rows?"));
  std::string backspaces;
  for (int count = 0; count < 20; ++count)
    backspaces += " BSpace";
  std::vector<std::string> keys;
  for (const std::string& session : sessions) {
    keys.push_back(Tmux::text(session, letters));
    keys.push_back(Tmux::keys(session, backspaces + " Enter"));
  }
  tmux.run(keys);
  tmux.wait_until_still(sessions);
  const std::vector<std::string> wanted = {"Rows? " + letters.substr(0, 20), "Rows?"};
  expect_at_every_width(tmux, true, "w",
                        [&](const auto& lines, int) { return hold_in_order(lines, wanted); });
}

// At the narrowest widths every question fills whole rows, and on the bottom row its last cell is
// the bottom-right one: the blank there is the question's, and the answer starts after it.
TEST(CopiedWhole, QuestionsAndAnswersAtTheNarrowestWidths) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  Tmux tmux;
  std::vector<std::string> start;
  for (int width = 1; width <= widest; ++width)
    start.push_back(Tmux::start(session_at(width), {width, 30}));
  ASSERT_TRUE(tmux.run(start));
  const std::vector<std::string> sessions = sessions_at_every_width();
  ASSERT_TRUE(tmux.wait_for_line(sessions, "Rows?"));
  std::vector<std::string> keys;
  for (const std::string& session : sessions)
    keys.push_back(Tmux::keys(session, "13 Enter 4 Enter 6 Enter y Enter"));
  tmux.run(keys);
  tmux.wait_until_still(sessions);
  const std::vector<std::string> wanted = {
      "Rows? 13", "Notes? 4", "Ticks per row? 6", "0:0 3:2 6:3 9:4", "Another? (y/n) y",
      "",         "Rows?"};
  expect_at_every_width(tmux, true, "w",
                        [&](const auto& lines, int) { return hold_in_order(lines, wanted); });
}

// Random sessions: calculations, long answers and editing keys, with the pane resized at random
// moments; the copy of the screen is the copy of a pane that had the final size from the start.
TEST(CopiedWhole, AfterRandomResizesAsAtTheFinalSizeFromTheStart) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  constexpr int sessions = 24;
  constexpr int steps_in_a_session = 40;
  const char* const editing[] = {"Enter", "BSpace", "Left", "Right", "Home", "End", "DC", "Tab"};
  Tmux tmux;
  std::vector<std::string> start;
  // Keys and resizes for the resized sessions: each round sends one step of every session.
  std::vector<std::vector<std::string>> rounds(steps_in_a_session);
  std::vector<std::string> typed;  // the same keys at once for the fresh ones
  std::vector<std::string> resized_sessions;
  std::vector<std::string> fresh_sessions;
  for (int seed = 1; seed <= sessions; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    auto size = [&] {
      return pick(0, 2) == 0 ? Coord{pick(1, 8), pick(1, 5)} : Coord{pick(1, 200), pick(1, 60)};
    };
    const std::string resized = "r" + std::to_string(seed);
    const std::string fresh = "f" + std::to_string(seed);
    Coord final_size = size();
    start.push_back(Tmux::start(resized, final_size));
    std::string words;
    for (int step = 0; step < steps_in_a_session; ++step) {
      const int what = pick(0, 9);
      std::string keys;
      if (what == 0) {
        final_size = size();
        rounds[static_cast<std::size_t>(step)].push_back(Tmux::resize(resized, final_size));
        continue;
      }
      if (what <= 3) {
        keys = std::string(static_cast<std::size_t>(pick(1, 3)), '1') + " Enter";
      } else if (what <= 5) {
        keys =
            std::string(static_cast<std::size_t>(pick(1, 120)), static_cast<char>(pick('a', 'z')));
      } else if (what == 6) {
        keys = "y Enter";
      } else {
        keys = editing[pick(0, static_cast<int>(std::size(editing)) - 1)];
      }
      rounds[static_cast<std::size_t>(step)].push_back(Tmux::keys(resized, keys));
      words += " " + keys;
    }
    start.push_back(Tmux::start(fresh, final_size));
    typed.push_back(Tmux::keys(fresh, words));
    resized_sessions.push_back(resized);
    fresh_sessions.push_back(fresh);
  }
  ASSERT_TRUE(tmux.run(start));
  // (A terminal of one row keeps nothing in its scroll-back: that one shows no question.)
  tmux.wait_until_still(resized_sessions);
  tmux.wait_until_still(fresh_sessions);
  std::mt19937 pauses(0);
  for (const std::vector<std::string>& round : rounds) {
    tmux.run(round);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution(0, 30)(pauses)));
  }
  tmux.run(typed);
  tmux.wait_until_still(resized_sessions);
  tmux.wait_until_still(fresh_sessions);
  const auto seen_copies = tmux.joined_lines(resized_sessions, false);
  const auto fresh_copies = tmux.joined_lines(fresh_sessions, false);
  int same = 0;
  for (std::size_t i = 0; i < resized_sessions.size(); ++i) {
    std::vector<std::string> seen = seen_copies[i];
    std::vector<std::string> expected = fresh_copies[i];
    for (std::string& line : seen)
      line = without_trailing_blanks(line);
    for (std::string& line : expected)
      line = without_trailing_blanks(line);
    EXPECT_EQ(seen, expected) << "session " << resized_sessions[i];
    same += seen == expected ? 1 : 0;
  }
  RecordProperty("sessions_copied_as_fresh", same);
}

}  // namespace
