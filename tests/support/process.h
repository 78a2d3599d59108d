// Runs the real program with its standard streams on pipes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RunResult {
  std::string output;       // everything written to standard output
  std::string errors;       // everything written to standard error
  int exit_status = -1;     // when it exited, else -1
  int end_signal = 0;       // the signal that ended it, else 0
  long peak_memory_kb = 0;  // the program's largest resident set
};

// Where the program's standard input comes from.
enum class Input {
  pipe,          // a pipe fed with the input, then closed
  directory,     // a directory: every read fails (EISDIR)
  closed,        // no standard input at all: every read fails (EBADF)
  reset_socket,  // a socket fed with the input, then reset by its peer instead of closed
                 // (ECONNRESET)
  // A terminal opened for writing only: every read fails (EBADF).
  write_only_terminal,
};

// Where the program's standard output goes.
enum class Output {
  pipe,         // a pipe whose bytes are collected
  full_device,  // /dev/full: every write fails for want of space
  closed,       // no standard output at all
  broken_pipe,  // a pipe nobody reads: its read end is closed before the program starts
  // A terminal (not the program's controlling one, so nothing sends it SIGHUP) whose bytes are
  // collected; it goes away (its master side is closed) once they hold `terminal_gone_after`,
  // and writes to it fail from then on (EIO).
  terminal,
};

struct RunOptions {
  std::vector<std::string> environment;  // "NAME=value" entries added to the current environment
  Input input = Input::pipe;
  Output output = Output::pipe;
  std::string terminal_gone_after;  // Output::terminal: see there
  // The program's ends of its input and output pipes are non-blocking (O_NONBLOCK), as a parent
  // may leave them, and the output pipe is as small as it can be made, so that it fills often.
  bool non_blocking = false;
  bool sigpipe_ignored = false;        // the program starts with SIGPIPE ignored
  std::vector<std::string> arguments;  // after the program's name on its command line
  // The program to run, with what goes before `arguments` (Wine and the Windows build, say); the
  // POSIX build when empty.
  std::vector<std::string> program;
};

// A piece of standard input: `bytes` written `times` over (a long input without holding it all in
// memory), once the output holds `after_output`; at once when that is empty. A piece held back
// that way lets the program ask for more and find none waiting first.
struct InputPiece {
  InputPiece(std::string bytes, std::size_t times = 1, std::string after_output = {})
      : bytes(std::move(bytes)), times(times), after_output(std::move(after_output)) {}
  std::string bytes;
  std::size_t times;
  std::string after_output;
};

// Feeds `input` to the program's standard input, closes it, and collects what the program writes
// until it ends. `environment` entries ("NAME=value") are added to the current environment;
// `arguments` follow the program's name on its command line.
RunResult run_tuplets(std::string_view input, const std::vector<std::string>& environment = {},
                      const std::vector<std::string>& arguments = {});
// The same with the input in pieces and the streams set up as `options` say.
RunResult run_tuplets(const std::vector<InputPiece>& input, const RunOptions& options);

// One run of any program (`arguments`, the program's path first) with `input` fed to its standard
// input and its standard output collected, as the benchmarks time it: from just before the start to
// the end of the process. Standard error is left as it is.
struct TimedRun {
  std::string output;
  bool succeeded = false;  // exit status 0
  double milliseconds = 0;
};
TimedRun run_timed(const std::vector<std::string>& arguments, const std::string& input);
