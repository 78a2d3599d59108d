// The real program with standard input and standard output on pipes: the dialogue, and what it
// does when the streams are slow, full, closed or endless.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "calculator/placement.h"
#include "tests/support/known_runs.h"
#include "tests/support/process.h"

namespace {

const std::string title = "QUV's tuplet calculator for trackers\r\n";

TEST(Piped, ExampleRunGivesExactBytes) {
  const RunResult result = run_tuplets("13\n4\n6\nn\n");
  EXPECT_EQ(result.output,
            "QUV's tuplet calculator for trackers\r\n\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(Piped, EndingsAndTheirStatus) {
  for (const KnownRun& run : piped_ending_runs()) {
    SCOPED_TRACE(run.name);
    const RunResult result = run_tuplets(run.input);
    EXPECT_EQ(result.output, run.output);
    EXPECT_EQ(result.exit_status, run.status);
    EXPECT_EQ(result.errors, run.errors);
  }
}

class Dialogue : public testing::TestWithParam<KnownRun> {};

TEST_P(Dialogue, AsksAgainUntilTheValuesAreInRange) {
  const KnownRun& run = GetParam();
  const RunResult result = run_tuplets(run.input);
  EXPECT_EQ(result.output, run.output);
  EXPECT_EQ(result.errors, run.errors);
  EXPECT_EQ(result.exit_status, run.status);
}

INSTANTIATE_TEST_SUITE_P(OnPipes, Dialogue, testing::ValuesIn(piped_dialogue_runs()),
                         [](const testing::TestParamInfo<KnownRun>& info) {
                           return info.param.name;
                         });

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
  // Both measured: with none, the difference below would be 0 whatever the program kept.
  ASSERT_GT(short_line.peak_memory_kb, 0);
  ASSERT_GT(long_line.peak_memory_kb, 0);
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
