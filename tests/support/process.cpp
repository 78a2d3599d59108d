#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
  return {ends[0], ends[1]};
}

// A connected pair of sockets as a pipe whose write end, when closed, resets the read end's
// connection: what it was sent is never read.
Pipe make_socket_to_reset() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  const char unread = 'x';
  if (::write(ends[0], &unread, 1) != 1) std::abort();
  return {ends[0], ends[1]};
}

// A pseudo-terminal as a pipe: its master side is the write end, its terminal (80 x 24) the read
// end.
Pipe make_terminal_pipe() {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return {slave, master};
}

// The program's standard input, as the options ask; what is fed to it goes to the returned pipe's
// write end, which is closed at once when nothing can be fed.
Pipe make_input(Input input) {
  switch (input) {
    case Input::pipe:
      return make_pipe();
    case Input::reset_socket:
      return make_socket_to_reset();
    case Input::write_only_terminal:
      return make_terminal_pipe();
    case Input::directory:
    case Input::closed:
      break;
  }
  return {};
}

// In the child: standard input as the options ask.
void set_up_input(Input input, const Pipe& in) {
  switch (input) {
    case Input::pipe:
    case Input::reset_socket:
      ::dup2(in.read_end, STDIN_FILENO);
      return;
    case Input::write_only_terminal: {
      const int terminal = ::open(::ptsname(in.write_end), O_WRONLY | O_NOCTTY);
      if (terminal < 0) ::_exit(126);
      ::dup2(terminal, STDIN_FILENO);
      return;
    }
    case Input::directory: {
      const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
      if (directory < 0) ::_exit(126);
      ::dup2(directory, STDIN_FILENO);
      return;
    }
    case Input::closed:
      ::close(STDIN_FILENO);
      return;
  }
}

// The other side of standard output when it is a terminal.
struct Terminal {
  int master = -1;
  int slave = -1;
};

Terminal make_terminal() {
  Terminal terminal;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  if (::openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0) std::abort();
  ::fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  return terminal;
}

void close_if_open(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

void make_non_blocking(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

// In the child: standard output as the options ask.
void set_up_output(const RunOptions& options, const Pipe& out, const Terminal& terminal) {
  switch (options.output) {
    case Output::pipe:
    case Output::broken_pipe:
      ::dup2(out.write_end, STDOUT_FILENO);
      return;
    case Output::terminal:
      // In a session of its own the program has no controlling terminal, and dup2 gives it none.
      ::setsid();
      ::dup2(terminal.slave, STDOUT_FILENO);
      return;
    case Output::full_device: {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0) ::_exit(126);
      ::dup2(full, STDOUT_FILENO);
      return;
    }
    case Output::closed:
      ::close(STDOUT_FILENO);
      return;
  }
}

// Writes all of `input` to `descriptor` on a thread of its own, then closes it: a program's input
// fed while its output is drained. `input` must outlive the thread; join it when done.
std::thread feed_and_close(int descriptor, const std::string& input) {
  return std::thread([descriptor, &input] {
    std::size_t fed = 0;
    while (fed < input.size()) {
      const ssize_t count = ::write(descriptor, input.data() + fed, input.size() - fed);
      if (count <= 0) break;
      fed += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
  });
}

}  // namespace

RunResult run_tuplets(std::string_view input, const std::vector<std::string>& environment,
                      const std::vector<std::string>& arguments) {
  RunOptions options;
  options.environment = environment;
  options.arguments = arguments;
  return run_tuplets({InputPiece{std::string(input)}}, options);
}

RunResult run_tuplets(const std::vector<InputPiece>& input, const RunOptions& options) {
  // Made before the fork: the child only execs.
  std::vector<char*> argv;
  for (const std::string& part : options.program)
    argv.push_back(const_cast<char*>(part.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(TUPLETS_BINARY));
  for (const std::string& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Pipe in = make_input(options.input);
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  Terminal terminal;
  if (options.output == Output::broken_pipe) close_if_open(out.read_end);
  if (options.output == Output::terminal) {
    terminal = make_terminal();
    close_if_open(out.read_end);
    out.read_end = terminal.master;
  }
#ifdef F_SETPIPE_SZ
  if (options.non_blocking) ::fcntl(out.write_end, F_SETPIPE_SZ, 4096);
#endif
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    set_up_input(options.input, in);
    set_up_output(options, out, terminal);
    ::dup2(err.write_end, STDERR_FILENO);
    if (options.non_blocking) {
      make_non_blocking(STDIN_FILENO);
      make_non_blocking(STDOUT_FILENO);
    }
    // A terminal for output moves the cursor, whatever the test was started from.
    ::setenv("TERM", "xterm", 1);
    for (const std::string& entry : options.environment)
      ::putenv(const_cast<char*>(entry.c_str()));
    ::signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  close_if_open(in.read_end);
  close_if_open(out.write_end);
  close_if_open(err.write_end);
  close_if_open(terminal.slave);

  // Feed and drain at once, so that neither side can block the other.
  ::signal(SIGPIPE, SIG_IGN);
  RunResult result;
  std::size_t piece = 0;    // the piece being written
  std::size_t written = 0;  // of it: whole copies
  std::string_view unfed;   // of it: what is left of the copy being written
  int stdin_fd = in.write_end;
  pollfd fds[3] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {-1, POLLOUT, 0}};
  for (;;) {
    if (options.output == Output::terminal && fds[0].fd >= 0 &&
        result.output.find(options.terminal_gone_after) != std::string::npos)
      close_if_open(fds[0].fd);  // the terminal goes away
    // On to the next copy, or the next piece once its time has come.
    while (unfed.empty() && piece < input.size()) {
      const InputPiece& next = input[piece];
      if (written == next.times) {
        ++piece;
        written = 0;
        continue;
      }
      if (written == 0 && result.output.find(next.after_output) == std::string::npos) break;
      unfed = next.bytes;
      ++written;
    }
    if (piece == input.size()) close_if_open(stdin_fd);
    fds[2].fd = unfed.empty() ? -1 : stdin_fd;
    if (fds[0].fd < 0 && fds[1].fd < 0) break;
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(count));
      } else {
        close_if_open(fds[i].fd);
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t count = ::write(stdin_fd, unfed.data(), unfed.size());
      if (count > 0) unfed.remove_prefix(static_cast<std::size_t>(count));
      if (count < 0) {  // the program has stopped reading
        unfed = {};
        piece = input.size();
      }
    }
  }
  close_if_open(stdin_fd);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
  result.peak_memory_kb = usage.ru_maxrss;
  return result;
}

TimedRun run_timed(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const Pipe in = make_pipe();
  const Pipe out = make_pipe();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);

  ::signal(SIGPIPE, SIG_IGN);  // a program that ends unread fails the run, not the caller
  TimedRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in.read_end);
  ::close(out.write_end);
  // No feeding thread for no input: its start would count in the time of a short run.
  std::thread feeder;
  if (input.empty()) {
    ::close(in.write_end);
  } else {
    feeder = feed_and_close(in.write_end, input);
  }
  char buffer[1 << 16];
  for (ssize_t count; (count = ::read(out.read_end, buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(count));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (feeder.joinable()) feeder.join();
  ::close(out.read_end);
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
