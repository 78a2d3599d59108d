// The real program with standard input and standard output on pipes: the dialogue, and what it
// does when the streams are slow, full, closed or endless.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "calculator/placement.h"
#include "tests/support/process.h"

namespace {

const std::string title = "QUV's tuplet calculator for trackers\r\n";
const std::string another = "Another? (y/n) \r\n";

// A calculation that takes these values, as the output shows it: the empty line, the position
// line, and the question asked `asks` times. With the input a pipe nothing is echoed and no prompt
// is written for the numbers.
struct Accepted {
  int rows;
  int notes;
  int ticks;
  int asks = 1;
};

std::string shown(const std::vector<Accepted>& calculations) {
  std::string text = title;
  for (const Accepted& c : calculations) {
    text += "\r\n" +
            position_line(static_cast<float>(c.rows), static_cast<float>(c.notes),
                          static_cast<float>(c.ticks)) +
            "\r\n";
    for (int i = 0; i < c.asks; ++i)
      text += another;
  }
  return text;
}

TEST(Piped, ExampleRunGivesExactBytes) {
  const RunResult result = run_tuplets("13\n4\n6\nn\n");
  EXPECT_EQ(result.output,
            "QUV's tuplet calculator for trackers\r\n\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n");
  EXPECT_EQ(result.exit_status, 0);
}

// How piped input can end, and what the program does then. Standard output always ends with a whole
// line: a question the input ended at has its line ended, as after an answer. The status tells
// whether the last calculation was done.
struct Ending {
  const char* name;
  std::string input;
  std::string output;  // standard output, exactly
  int exit_status;
};

const std::string question = "Another? (y/n) ";
const std::string unfinished = "tuplets: input ended before the calculation was done\n";

std::string calculation(float rows, float notes, float ticks) {
  return "\r\n" + position_line(rows, notes, ticks) + "\r\n" + question;
}

TEST(Piped, EndingsAndTheirStatus) {
  const std::string done = calculation(13, 4, 6);
  const std::vector<Ending> endings = {
      // The input ends while a number is asked for: status 1.
      {"no input at all", "", title + "\r\n", 1},
      {"after the rows", "13\n", title + "\r\n", 1},
      {"after the rows and notes", "13 4\n", title + "\r\n", 1},
      {"after values out of range", "2 3 6\n", title + "\r\n", 1},
      {"after y, in the next calculation", "13 4 6\ny\n", title + done + "\r\n\r\n", 1},
      {"after y and two numbers", "13 4 6\ny\n4 3\n", title + done + "\r\n\r\n", 1},
      // The input ends at the yes/no question, or after n: status 0.
      {"at the yes/no question", "13 4 6\n", title + done + "\r\n", 0},
      {"at the yes/no question, no line end", "13 4 6", title + done + "\r\n", 0},
      {"after an unaccepted answer", "13 4 6\nmaybe\n", title + done + "\r\n" + question + "\r\n",
       0},
      {"answered n", "13 4 6\nn\n", title + done + "\r\n", 0},
      {"answered n, no line end", "13 4 6\nn", title + done + "\r\n", 0},
      {"answered n on the numbers' line", "13 4 6 n\n", title + done + "\r\n", 0},
      {"two calculations, then n", "13 4 6\ny\n4 3 6\nn\n",
       title + done + "\r\n" + calculation(4, 3, 6) + "\r\n", 0},
      {"two calculations, then the end", "13 4 6\ny\n4 3 6\n",
       title + done + "\r\n" + calculation(4, 3, 6) + "\r\n", 0},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const RunResult result = run_tuplets(ending.input);
    EXPECT_EQ(result.output, ending.output);
    EXPECT_EQ(result.exit_status, ending.exit_status);
    EXPECT_EQ(result.errors, ending.exit_status == 0 ? "" : unfinished);
  }
}

// Each input ends with an accepted "n", so every run ends with status 0 and nothing on standard
// error; the expected output is built from the values that must be taken.
struct DialogueCase {
  const char* name;
  std::string input;
  std::vector<Accepted> taken;
};

void PrintTo(const DialogueCase& c, std::ostream* out) {
  *out << c.name;
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, AsksAgainUntilTheValuesAreInRange) {
  const DialogueCase& c = GetParam();
  const RunResult result = run_tuplets(c.input);
  EXPECT_EQ(result.output, shown(c.taken));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    OnPipes, Dialogue,
    testing::Values(
        DialogueCase{"RowsFrom3To256", "2 257 0 -3 1000 3 2 1\nn\n", {{3, 2, 1}}},
        DialogueCase{"RowsUpTo256", "256 255 1\nn\n", {{256, 255, 1}}},
        DialogueCase{"NotesAtMostRowsLessOne", "13 13 14 12 6\nn\n", {{13, 12, 6}}},
        DialogueCase{"NotesAtLeast2", "4 1 0 -2 2 5\nn\n", {{4, 2, 5}}},
        DialogueCase{
            "TicksFrom1To256", "3 2 0 257 -1 1\ny\n3 2 256\nn\n", {{3, 2, 1}, {3, 2, 256}}},
        DialogueCase{"RoundingBeforeTheRangeTest", "2.5 3.5 2.5 256.5\nn\n", {{4, 2, 256}}},
        DialogueCase{"RoundingTiesToEven", "4.5 1.5 0.5 1.5\nn\n", {{4, 2, 2}}},
        DialogueCase{"YesAndNoInEitherCase",
                     "5 2 1\ny\n5 3 1\nY\n5 4 1\nN\n",
                     {{5, 2, 1}, {5, 3, 1}, {5, 4, 1}}},
        DialogueCase{"OtherAnswersAskAgain", "6 5 4\nyes\n y\n\ny \nno\nq\nn\n", {{6, 5, 4, 7}}},
        DialogueCase{"AnswerLineEndsOfEveryKind",
                     "7 3 2\r\nx\ry\r\n7 3 2\nn\r\n",
                     {{7, 3, 2, 2}, {7, 3, 2}}}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return info.param.name; });

// An answer line is read past, not kept: however long it is, the program needs no more memory
// than for a short one.
TEST(Piped, ALongAnswerLineTakesNoMoreMemory) {
  RunOptions options;
  const RunResult short_line = run_tuplets({{"13 4 6\nxx\nn\n"}}, options);
  const std::size_t megabytes = 32;
  const RunResult long_line =
      run_tuplets({{"13 4 6\nx"}, {std::string(1 << 20, 'x'), megabytes}, {"\nn\n"}}, options);
  EXPECT_EQ(long_line.output, shown({{13, 4, 6, 2}}));
  EXPECT_EQ(long_line.exit_status, 0);
  EXPECT_EQ(short_line.output, long_line.output);
  EXPECT_LT(long_line.peak_memory_kb - short_line.peak_memory_kb, 4 * 1024)
      << "peak " << long_line.peak_memory_kb << " kB against " << short_line.peak_memory_kb
      << " kB for a short line";
}

// A parent may leave the pipes non-blocking: a full output pipe is waited for, and so is an empty
// input pipe, which is no end of the input.
TEST(Piped, NonBlockingPipesLoseNothing) {
  RunOptions options;
  options.non_blocking = true;
  const int repeats = 1000;
  // The rest of the input comes only once the program has asked for the next number.
  const RunResult result = run_tuplets(
      {{"13 4 6\ny\n"}, {"256 255 256\ny\n", repeats, "(y/n) \r\n\r\n"}, {"3 2 1\nn\n"}}, options);
  std::vector<Accepted> taken{{13, 4, 6}};
  taken.insert(taken.end(), repeats, Accepted{256, 255, 256});
  taken.push_back({3, 2, 1});
  const std::string expected = shown(taken);
  EXPECT_EQ(result.output.size(), expected.size());
  EXPECT_TRUE(result.output == expected);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

std::string failed_output_message(int error) {
  return std::string("tuplets: cannot write output: ") + std::strerror(error) + "\n";
}

// Output that cannot be written ends the program at once: status 1 and one line on standard error.
TEST(Piped, FailedOutputEndsWithStatus1) {
  const struct {
    Output output;
    int error;
  } cases[] = {{Output::full_device, ENOSPC}, {Output::closed, EBADF}};
  for (const auto& c : cases) {
    RunOptions options;
    options.output = c.output;
    const RunResult result = run_tuplets({{"13 4 6\ny\n13 4 6\nn\n"}}, options);
    EXPECT_EQ(result.exit_status, 1) << std::strerror(c.error);
    EXPECT_EQ(result.errors, failed_output_message(c.error));
  }
}

// A terminal that goes away is failed output too: writes to it fail with EIO. Here it is not the
// program's controlling terminal, so no SIGHUP ends the program first.
TEST(Piped, ATerminalThatGoesAwayIsFailedOutput) {
  const std::string question = "Another? (y/n) ";
  const struct {
    const char* name;
    std::vector<InputPiece> input;
  } cases[] = {
      // Read in one go: the screen's last bytes fail as the program ends.
      {"the rest of the input comes at once", {{"13 4 6\n"}, {"y\n13 4 6\nn\n", 1, question}}},
      // The program must not wait for input that a user could never see asked for.
      {"the rest of the input never comes",
       {{"13 4 6\n"}, {"y\n", 1, question}, {"13 4 6\nn\n", 1, "never written"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.output = Output::terminal;
    options.terminal_gone_after = question;
    const RunResult result = run_tuplets(c.input, options);
    EXPECT_NE(result.output.find("0:0 3:2 6:3 9:4"), std::string::npos) << "shown before it went";
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, failed_output_message(EIO));
  }
}

std::string failed_input_message(int error) {
  return std::string("tuplets: cannot read input: ") + std::strerror(error) + "\n";
}

// Standard input that cannot be read has not ended: the program says why with status 1, at a
// number and at the yes/no question alike.
TEST(Piped, FailedInputEndsWithStatus1) {
  const std::string started = title + "\r\n";
  const std::string calculation_done = started + "0:0 3:2 6:3 9:4 \r\nAnother? (y/n) ";
  const struct {
    const char* name;
    Input input;
    std::vector<InputPiece> pieces;
    std::string output;
    int error;
  } cases[] = {
      {"a directory", Input::directory, {}, started, EISDIR},
      {"a closed descriptor", Input::closed, {}, started, EBADF},
      {"a connection reset at a number", Input::reset_socket, {{"13 4\n"}}, started, ECONNRESET},
      {"a connection reset at the yes/no question",
       Input::reset_socket,
       {{"13 4 6\n"}, {"", 1, "Another? (y/n) "}},
       calculation_done,
       ECONNRESET},
      // A terminal open for writing only: nothing ever comes to wait for, and the read says why.
      {"a terminal open for writing only",
       Input::write_only_terminal,
       {{"", 1, "(a text the program never writes)"}},
       started,
       EBADF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = c.input;
    const RunResult result = run_tuplets(c.pieces, options);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.errors, failed_input_message(c.error));

    // The same with the screen on a terminal, where the program waits for input and resizes at
    // once.
    options.output = Output::terminal;
    options.terminal_gone_after = "(a text the program never writes)";
    const RunResult on_a_terminal = run_tuplets(c.pieces, options);
    EXPECT_EQ(on_a_terminal.exit_status, 1);
    EXPECT_EQ(on_a_terminal.errors, failed_input_message(c.error));
  }
}

// A reader that has gone away ends the program by SIGPIPE, as it does any program in a pipeline.
// A parent that ignores SIGPIPE asks to be told by an error instead: a failed write like any other.
TEST(Piped, ABrokenPipeEndsBySigpipeOrByAnError) {
  RunOptions options;
  options.output = Output::broken_pipe;
  const RunResult by_signal = run_tuplets({{"13 4 6\nn\n"}}, options);
  EXPECT_EQ(by_signal.end_signal, SIGPIPE);
  EXPECT_EQ(by_signal.errors, "");

  options.sigpipe_ignored = true;
  const RunResult by_error = run_tuplets({{"13 4 6\nn\n"}}, options);
  EXPECT_EQ(by_error.exit_status, 1);
  EXPECT_EQ(by_error.errors, failed_output_message(EPIPE));
}

}  // namespace
