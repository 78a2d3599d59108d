// Long lines copy whole: text that wraps on the screen reaches the terminal through the terminal's
// own autowrap, so that the terminal takes the rows for one line, and so does a copy of them. Run
// in tmux, whose capture of a pane joins the rows it knows to be one line (`capture-pane -J`); the
// sizes are those at which a space between two tokens of a position line falls on the bottom-right
// cell, and a repaint after a resize.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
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

// The program in a tmux server of its own, on a pane of `size`.
class TmuxPane {
 public:
  explicit TmuxPane(Coord size)
      : tmux_("tmux -f /dev/null -L tuplets-copy-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(++panes_made) + " ") {
    ok_ = output_of(tmux_ + "new-session -d -s copy -x " + std::to_string(size.column) + " -y " +
                    std::to_string(size.row) + " 'LC_ALL=C.UTF-8 " + TUPLETS_BINARY + "; sleep 60'")
              .has_value();
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  ~TmuxPane() { output_of(tmux_ + "kill-server 2>/dev/null"); }

  bool started() const { return ok_; }
  // Types `keys` (tmux send-keys words: text, or key names such as Enter).
  void type(const std::string& keys) { output_of(tmux_ + "send-keys -t copy " + keys); }
  void resize(Coord size) {
    output_of(tmux_ + "resize-window -t copy -x " + std::to_string(size.column) + " -y " +
              std::to_string(size.row));
  }
  // The pane's lines, from the start of its history or only those on the screen, with the rows
  // the terminal took for one line joined.
  std::vector<std::string> joined_lines(bool with_history = true) {
    std::vector<std::string> lines;
    const std::string text =
        output_of(tmux_ + "capture-pane -p -J " + (with_history ? "-S - " : "") + "-t copy")
            .value_or("");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // Waits until the screen has stayed the same for a while: the program has written it again.
  void wait_until_still() {
    std::vector<std::string> before = joined_lines(false);
    for (int tries = 0, still = 0; tries < 200 && still < 5; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<std::string> now = joined_lines(false);
      still = now == before ? still + 1 : 0;
      before = std::move(now);
    }
  }
  // Waits until some line begins with `text`.
  bool wait_for_line(const std::string& text) {
    for (int tries = 0; tries < 200; ++tries) {
      for (const std::string& line : joined_lines())
        if (line.rfind(text, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  // A server of its own for every pane: one that is still going away never takes the next.
  static inline int panes_made = 0;
  std::string tmux_;
  bool ok_ = false;
};

// Whether the lines hold `line` whole, as one line (trailing blanks aside).
bool holds_whole(const std::vector<std::string>& lines, std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  for (std::string candidate : lines) {
    candidate.erase(candidate.find_last_not_of(' ') + 1);
    if (candidate == line) return true;
  }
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
  if (!output_of("command -v tmux")) GTEST_SKIP() << "tmux is not installed (.ci/run installs it)";
  const CopyCase& test = GetParam();
  TmuxPane pane(test.size);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_line("Rows? "));
  pane.type(test.keys);
  ASSERT_TRUE(pane.wait_for_line(test.shown.substr(0, 30)));
  const bool resized = test.resized_to.column > 0;
  if (resized) {
    pane.resize(test.resized_to);
    pane.wait_until_still();
  }
  const std::vector<std::string> lines = pane.joined_lines(!resized);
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

}  // namespace
