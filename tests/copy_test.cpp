// What a user copies off the screen: every line the program wrote comes out as one line, and only
// that line, whatever the size and after any resizes. Text that wraps on the screen reaches the
// terminal through the terminal's own autowrap, so that the terminal takes the rows for one line;
// a line end is a line end, and rows joined by an earlier, longer text or by the terminal's own
// reflow are parted again. Run in tmux, whose copy of a pane joins the rows it knows to be one line
// (`capture-pane -J`).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calculator/placement.h"
#include "platform/platform.h"

namespace {

using platform::Coord;
using Clock = std::chrono::steady_clock;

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

std::vector<std::string> without_trailing_blanks(std::vector<std::string> lines) {
  for (std::string& line : lines)
    line = without_trailing_blanks(std::move(line));
  return lines;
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

// Whether the program `pid` is asleep, which it is only when waiting for a key (its output never
// fills the terminal's buffer here), with no SIGWINCH waiting for it.
bool asleep(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return false;
  if (line[name_end + 2] != 'S') return false;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string field; std::getline(status, field);) {
    if (!field.starts_with("SigPnd:") && !field.starts_with("ShdPnd:")) continue;
    const unsigned long long pending = std::stoull(field.substr(7), nullptr, 16);
    if ((pending >> (SIGWINCH - 1) & 1) != 0) return false;
  }
  return true;
}

// The terminal `tty` as its program sees it: its size, which a resize gives it after sending
// SIGWINCH, and the count of typed bytes that the program has not read yet (polling the terminal
// first hands its input queue what the kernel still holds on its way there).
struct TerminalState {
  Coord size;
  int unread = 0;
  friend bool operator==(const TerminalState&, const TerminalState&) = default;
};

std::optional<TerminalState> terminal_state(const std::string& tty) {
  const int descriptor = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  winsize size{};
  int unread = 0;
  pollfd input{descriptor, POLLIN, 0};
  const bool known = ::poll(&input, 1, 0) >= 0 && ::ioctl(descriptor, TIOCGWINSZ, &size) == 0 &&
                     ::ioctl(descriptor, TIOCINQ, &unread) == 0;
  ::close(descriptor);
  if (!known) return std::nullopt;
  return TerminalState{{size.ws_col, size.ws_row}, unread};
}

// A tmux server of its own with one session, whose windows each run the program on a pane of
// their own size. Many windows run side by side; the commands for all of them go to the server at
// once.
class Tmux {
 public:
  Tmux()
      : tmux_("tmux -f /dev/null -L tuplets-copy-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(++servers_made) + " ") {}
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  ~Tmux() { output_of(tmux_ + "kill-server 2>/dev/null"); }

  static bool installed() { return output_of("command -v tmux").has_value(); }

  // Starts the program in a window of each name, at each size from the start. A window keeps its
  // screen if the program ends, so that a test can show it.
  bool start(const std::vector<std::pair<std::string, Coord>>& windows) {
    std::vector<std::string> commands;
    if (!started_) {
      commands.push_back("new-session -d -s tests -x 80 -y 24 -n idle 'exec sleep 600'");
      commands.push_back("set-option -g remain-on-exit on");
      started_ = true;
    }
    for (const auto& [name, size] : windows) {
      commands.push_back("set-option -t tests default-size " + std::to_string(size.column) + "x" +
                         std::to_string(size.row));
      commands.push_back("new-window -d -t tests: -n " + name + " " +
                         quoted("exec env LC_ALL=C.UTF-8 " TUPLETS_BINARY));
    }
    return run(commands);
  }

  // Tmux commands for the windows, each as its words; run in order.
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
  // tmux send-keys words: text, or key names such as Enter.
  static std::string keys(const std::string& window, const std::string& words) {
    return "send-keys -t " + target(window) + " " + words;
  }
  static std::string text(const std::string& window, const std::string& literal) {
    return "send-keys -t " + target(window) + " -l " + quoted(literal);
  }
  static std::string resize(const std::string& window, Coord size) {
    return "resize-window -t " + target(window) + " -x " + std::to_string(size.column) + " -y " +
           std::to_string(size.row);
  }

  // Each window's lines, from the start of its history or only those on the screen, with the
  // rows the terminal took for one line joined; all taken at once.
  std::vector<std::vector<std::string>> joined_lines(const std::vector<std::string>& windows,
                                                     bool with_history) {
    static const std::string between = "== next pane ==";
    std::vector<std::string> captures;
    for (const std::string& window : windows) {
      captures.push_back("capture-pane -p -J " + std::string(with_history ? "-S - " : "") + "-t " +
                         target(window));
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
    panes.resize(windows.size());
    return panes;
  }
  std::vector<std::string> joined_lines(const std::string& window, bool with_history) {
    return joined_lines(std::vector<std::string>{window}, with_history)[0];
  }

  // Waits until the copy of every window holds `wanted` in order, each line whole; answers the
  // windows where it still does not when the time is up (none: all do).
  std::vector<std::string> wait_for_lines(const std::vector<std::string>& windows,
                                          const std::vector<std::string>& wanted,
                                          bool with_history) {
    std::vector<std::string> waiting = windows;
    const auto give_up = Clock::now() + patience;
    for (;;) {
      const auto copies = joined_lines(waiting, with_history);
      std::vector<std::string> still;
      for (std::size_t i = 0; i < waiting.size(); ++i)
        if (!hold_in_order(copies[i], wanted)) still.push_back(waiting[i]);
      waiting = std::move(still);
      if (waiting.empty() || Clock::now() > give_up) return waiting;
      std::this_thread::sleep_for(poll_interval);
    }
  }

  // Waits until each window's program has read every key, taken in its last resize and gone back
  // to waiting for keys, and tmux has taken in all it wrote: the copies stay the same over the
  // looks of `still_for` that find the programs so. (What a program wrote before it slept may still
  // be on its way to tmux in the kernel, which only a poll by tmux hands over at once: the time
  // covers that.) Answers whether that came within the time.
  bool wait_until_settled(const std::vector<std::string>& windows) {
    std::optional<std::vector<std::vector<std::string>>> last;
    auto last_changed = Clock::now();
    const auto give_up = Clock::now() + patience;
    for (;;) {
      if (all_idle(windows)) {
        auto copies = joined_lines(windows, true);
        if (last != copies) {
          last = std::move(copies);
          last_changed = Clock::now();
        } else if (Clock::now() - last_changed >= still_for) {
          return true;
        }
      } else {
        last.reset();
      }
      if (Clock::now() > give_up) return false;
      std::this_thread::sleep_for(poll_interval);
    }
  }

 private:
  static constexpr std::chrono::seconds patience{20};
  static constexpr std::chrono::milliseconds poll_interval{10};
  static constexpr std::chrono::milliseconds still_for{50};

  static std::string target(const std::string& window) { return "tests:" + window; }

  // Whether every window's program waits for keys with none unread, at the size of its pane, or
  // has ended.
  bool all_idle(const std::vector<std::string>& windows) {
    const std::optional<std::string> listing = output(
        {"list-panes -s -t tests -F '#{window_name} #{pane_pid} #{pane_tty} #{pane_width} "
         "#{pane_height} #{pane_dead}'"});
    if (!listing) return false;
    std::map<std::string, std::string> panes;
    for (const std::string& line : lines_of(*listing))
      panes[line.substr(0, line.find(' '))] = line;
    for (const std::string& window : windows) {
      const auto found = panes.find(window);
      if (found == panes.end()) return false;
      std::istringstream fields(found->second);
      std::string name, tty;
      pid_t pid = 0;
      Coord size;
      int dead = 0;
      fields >> name >> pid >> tty >> size.column >> size.row >> dead;
      if (dead != 0) continue;
      if (terminal_state(tty) != TerminalState{size, 0} || !asleep(pid)) return false;
    }
    return true;
  }

  // A server of its own for every test: one that is still going away never takes the next.
  static inline int servers_made = 0;
  std::string tmux_;
  bool started_ = false;
};

const std::string calculation = "256 Enter 255 Enter 256 Enter";
const std::string long_answer(150, '7');

struct CopyCase {
  const char* name;
  Coord size;
  std::string keys;                 // typed, as tmux send-keys words
  std::vector<std::string> shown;   // then show in order, each on a line of its own, whole
  Coord resized_to{};  // a resize after the keys, when not 0 x 0: the lines show on the screen
};

void PrintTo(const CopyCase& test, std::ostream* out) {
  *out << test.name;
}

class LongLines : public testing::TestWithParam<CopyCase> {};

TEST_P(LongLines, CopyWhole) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  const CopyCase& test = GetParam();
  Tmux tmux;
  ASSERT_TRUE(tmux.start({{"copy", test.size}}));
  ASSERT_EQ(tmux.wait_for_lines({"copy"}, {"Rows?"}, true).size(), 0u);
  ASSERT_TRUE(tmux.run({Tmux::keys("copy", test.keys)}));
  const bool resized = test.resized_to.column > 0;
  if (resized) {
    ASSERT_EQ(tmux.wait_for_lines({"copy"}, test.shown, true).size(), 0u)
        << testing::PrintToString(tmux.joined_lines("copy", true));
    ASSERT_TRUE(tmux.run({Tmux::resize("copy", test.resized_to)}));
    ASSERT_TRUE(tmux.wait_until_settled({"copy"}));
  }
  EXPECT_EQ(tmux.wait_for_lines({"copy"}, test.shown, !resized).size(), 0u)
      << testing::PrintToString(tmux.joined_lines("copy", !resized));
}

const std::string position = position_line(256, 255, 256);
const std::string another = "Another? (y/n)";

INSTANTIATE_TEST_SUITE_P(
    Sizes, LongLines,
    testing::Values(
        CopyCase{"FortyByTen", {40, 10}, calculation, {position, another}},
        CopyCase{"EightyByTwentyFourTwice",
                 {80, 24},
                 calculation + " y Enter " + calculation,
                 {position, another + " y", position, another}},
        CopyCase{"HundredBySeven", {100, 7}, calculation, {position, another}},
        CopyCase{"ATypedAnswer", {23, 5}, long_answer, {"Rows? " + long_answer}},
        CopyCase{
            "RepaintedNarrower", {80, 24}, long_answer, {"Rows? " + long_answer}, {31, 9}},
        CopyCase{"RepaintedWider", {40, 10}, calculation, {position, another}, {200, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every width from 1 to 120, each with two programs: one started at the width's size, which takes
// every step below, and one started at 60 x 20, which takes the first and is then resized to that
// size. The size is tall enough to show the position line, the answer and the question after them
// of the first step, with the empty row that a line end leaves after a line that fills its last
// row; and at least 20 rows.
constexpr int widest = 120;
Coord size_at(int width) {
  const auto rows_of = [&](int length) { return (length + width - 1) / width; };
  return Coord{width, std::max(20, rows_of(16) + rows_of(115) + rows_of(15) + 4)};
}
std::string window_at(int width, const char* what) {
  return std::string(what) + "-" + std::to_string(width);
}
std::vector<std::string> windows_at_every_width(const char* what) {
  std::vector<std::string> windows;
  for (int width = 1; width <= widest; ++width)
    windows.push_back(window_at(width, what));
  return windows;
}

// One step of the sweep, taken at every width at once.
struct SweepStep {
  const char* what;
  // Typed, in order, as tmux send-keys words; a word list that begins with "-l" is literal text.
  std::vector<std::string> typed;
  bool also_resized;  // typed into the program that is resized as well, and then it is resized
  // Then each copy of everything written holds these lines in order, each whole, and so does the
  // copy of the screen after a resize. Each list begins with a line that only this step or the one
  // before writes, so that what came before cannot meet it.
  std::vector<std::string> wanted;
};

const std::string answer_of_a(100, 'a');
const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
std::string twenty_backspaces() {
  std::string keys;
  for (int count = 0; count < 20; ++count)
    keys += " BSpace";
  return keys;
}

const SweepStep sweep[] = {
    // A screen full of calculations laid out again narrower: the terminal reflows its rows and
    // marks some of them as going on at the next; the repaint writes other text there, and a row
    // of it that does not go on must not copy as joined to the row below. The copy of the screen
    // is also that of the program that had the size from the start.
    {"laid out again",
     {"13 Enter 4 Enter 6 Enter", "-l " + quoted(answer_of_a), "Enter"},
     true,
     {"0:0 3:2 6:3 9:4", "Another? (y/n) " + answer_of_a, "Another? (y/n)"}},
    // An answer that wrapped onto a second row, cut back to one with Backspace: the line end after
    // it ends its line there, and the question asked again starts a line of its own. The screen
    // holds the question and the answer, so the characters rubbed out are still on it.
    {"an answer shortened by a row",
     {"y Enter", "-l " + quoted(letters), twenty_backspaces() + " Enter"},
     false,
     {"Another? (y/n) y", "", "Rows? " + letters.substr(0, 20), "Rows?"}},
    // At the narrowest widths every question fills whole rows, and on the bottom row its last cell
    // is the bottom-right one: the blank there is the question's, and the answer starts after it.
    {"questions and answers",
     {"13 Enter 4 Enter 6 Enter y Enter"},
     false,
     {"Rows? " + letters.substr(0, 20), "Rows? 13", "Notes? 4", "Ticks per row? 6",
      "0:0 3:2 6:3 9:4", "Another? (y/n) y", "", "Rows?"}},
};

// Lists the widths whose windows are among `windows`.
std::string widths_of(const std::vector<std::string>& windows) {
  std::string widths;
  for (const std::string& window : windows)
    widths += " " + window.substr(window.find('-') + 1);
  return widths;
}

// On a screen of one row every line end scrolls: each line goes into the terminal's scroll-back,
// as on a taller screen, and copies from there. (A line longer than the row reaches it cut at the
// row's end: the terminal's own wrap is not kept on a screen of one row.)
TEST(CopiedWhole, FromTheScrollBackOfAScreenOfOneRow) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  Tmux tmux;
  ASSERT_TRUE(tmux.start({{"one-row", {30, 1}}}));
  ASSERT_EQ(tmux.wait_for_lines({"one-row"}, {"Rows?"}, false).size(), 0u);
  ASSERT_TRUE(tmux.run({Tmux::keys("one-row", "13 Enter 4 Enter 6 Enter")}));
  const std::vector<std::string> lines = {"Rows? 13", "Notes? 4", "Ticks per row? 6",
                                          "0:0 3:2 6:3 9:4", "Another? (y/n)"};
  EXPECT_EQ(tmux.wait_for_lines({"one-row"}, lines, true).size(), 0u)
      << testing::PrintToString(tmux.joined_lines("one-row", true));
}

TEST(CopiedWhole, AtEveryWidthFromOneToAHundredAndTwenty) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  Tmux tmux;
  std::vector<std::pair<std::string, Coord>> start;
  for (int width = 1; width <= widest; ++width) {
    start.emplace_back(window_at(width, "sized"), size_at(width));
    start.emplace_back(window_at(width, "resized"), Coord{60, 20});
  }
  ASSERT_TRUE(tmux.start(start));
  const std::vector<std::string> sized = windows_at_every_width("sized");
  const std::vector<std::string> resized = windows_at_every_width("resized");
  std::vector<std::string> both = sized;
  both.insert(both.end(), resized.begin(), resized.end());
  ASSERT_EQ(widths_of(tmux.wait_for_lines(both, {"Rows?"}, true)), "") << "no question at";

  for (const SweepStep& step : sweep) {
    SCOPED_TRACE(step.what);
    const std::vector<std::string>& windows = step.also_resized ? both : sized;
    std::vector<std::string> keys;
    for (const std::string& window : windows) {
      for (const std::string& words : step.typed)
        keys.push_back(Tmux::keys(window, words));
    }
    ASSERT_TRUE(tmux.run(keys));
    ASSERT_EQ(widths_of(tmux.wait_for_lines(windows, step.wanted, true)), "")
        << "not all of the lines at";
    if (!step.also_resized) continue;

    std::vector<std::string> resizes;
    for (int width = 1; width <= widest; ++width)
      resizes.push_back(Tmux::resize(window_at(width, "resized"), size_at(width)));
    ASSERT_TRUE(tmux.run(resizes));
    ASSERT_TRUE(tmux.wait_until_settled(both));
    const auto copies = tmux.joined_lines(resized, false);
    const auto from_the_start = tmux.joined_lines(sized, false);
    std::string not_whole;
    std::string not_as_from_the_start;
    for (int width = 1; width <= widest; ++width) {
      const auto at = static_cast<std::size_t>(width - 1);
      if (!hold_in_order(copies[at], step.wanted)) not_whole += " " + std::to_string(width);
      if (without_trailing_blanks(copies[at]) != without_trailing_blanks(from_the_start[at]))
        not_as_from_the_start += " " + std::to_string(width);
    }
    EXPECT_EQ(not_whole, "") << "resized: not all of the lines at";
    EXPECT_EQ(not_as_from_the_start, "") << "resized: not as at that size from the start at";
  }
}

// Random sessions: calculations, long answers and editing keys, with the pane resized at random
// moments; the copy of the screen is the copy of a pane that had the final size from the start.
TEST(CopiedWhole, AfterRandomResizesAsAtTheFinalSizeFromTheStart) {
  if (!Tmux::installed()) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  constexpr int sessions = 24;
  constexpr int steps_in_a_session = 40;
  const char* const editing[] = {"Enter", "BSpace", "Left", "Right", "Home", "End", "DC", "Tab"};
  Tmux tmux;
  std::vector<std::pair<std::string, Coord>> start;
  // Keys and resizes for the resized windows: each round sends one step of every session.
  std::vector<std::vector<std::string>> rounds(steps_in_a_session);
  std::vector<std::string> typed;  // the same keys at once for the fresh ones
  std::vector<std::string> resized_windows;
  std::vector<std::string> fresh_windows;
  for (int seed = 1; seed <= sessions; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    auto size = [&] {
      return pick(0, 2) == 0 ? Coord{pick(1, 8), pick(1, 5)} : Coord{pick(1, 200), pick(1, 60)};
    };
    const std::string resized = "r" + std::to_string(seed);
    const std::string fresh = "f" + std::to_string(seed);
    Coord final_size = size();
    start.emplace_back(resized, final_size);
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
    start.emplace_back(fresh, final_size);
    typed.push_back(Tmux::keys(fresh, words));
    resized_windows.push_back(resized);
    fresh_windows.push_back(fresh);
  }
  ASSERT_TRUE(tmux.start(start));
  std::vector<std::string> all = resized_windows;
  all.insert(all.end(), fresh_windows.begin(), fresh_windows.end());
  // (A terminal of one row keeps nothing in its scroll-back: that one shows no question.)
  ASSERT_TRUE(tmux.wait_until_settled(all));
  // The pauses between rounds are part of the input: they let a resize land at a random moment
  // of the program's work on the keys before it.
  std::mt19937 pauses(0);
  for (const std::vector<std::string>& round : rounds) {
    ASSERT_TRUE(tmux.run(round));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution(0, 30)(pauses)));
  }
  ASSERT_TRUE(tmux.run(typed));
  ASSERT_TRUE(tmux.wait_until_settled(all));
  const auto seen_copies = tmux.joined_lines(resized_windows, false);
  const auto fresh_copies = tmux.joined_lines(fresh_windows, false);
  int same = 0;
  for (std::size_t i = 0; i < resized_windows.size(); ++i) {
    const std::vector<std::string> seen = without_trailing_blanks(seen_copies[i]);
    const std::vector<std::string> expected = without_trailing_blanks(fresh_copies[i]);
    EXPECT_EQ(seen, expected) << "session " << resized_windows[i];
    same += seen == expected ? 1 : 0;
  }
  RecordProperty("sessions_copied_as_fresh", same);
}

}  // namespace
