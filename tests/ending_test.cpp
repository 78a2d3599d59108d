// The endings: however the program ends, the terminal gets its own settings back and a visible
// cursor, and nothing the terminal does can keep the program from ending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_codes.h"
#include "platform/posix/terminal.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_child.h"
#include "tests/support/terminal_settings.h"

namespace {

using platform::Coord;

// A program that hides the cursor and reads keys until 'q' (then exit(0)) or the keyboard's end.
int hide_and_read_keys(platform::Terminal& terminal, ChildLink& link) {
  terminal.write_cells({0, 0}, "ready", grey);
  terminal.set_cursor({0, 0}, false);
  terminal.present();
  link.report();
  for (;;) {
    platform::KeyCode codes[16];
    const platform::Transfer read = terminal.read_keys(codes, 16);
    if (read.stop != platform::Stop::none) return 3;
    for (std::size_t i = 0; i < read.count; ++i)
      if (codes[i] == 'q') std::exit(0);
  }
}

// One way to end: keys typed, or a signal sent from outside; and how the process must end.
struct Ending {
  const char* name;
  std::function<void(PtySession&)> end;
  int exit_status;  // -1: ended by a signal
  int end_signal;
};

std::function<void(PtySession&)> send_signal(int number) {
  return [number](PtySession& session) { session.signal(number); };
}

// Every signal whose default ends the process, the crashes among them, must give the terminal back
// first and then end the process as that signal does, so that the shell sees the usual status.
const Ending endings[] = {
    {"NormalExit", [](PtySession& session) { session.send("q"); }, 0, 0},
    {"CtrlC", [](PtySession& session) { session.send("\x03"); }, -1, SIGINT},
    {"CtrlBackslash", [](PtySession& session) { session.send("\x1c"); }, -1, SIGQUIT},
    {"Terminate", send_signal(SIGTERM), -1, SIGTERM},
    {"HangUpSignal", send_signal(SIGHUP), -1, SIGHUP},
    {"Alarm", send_signal(SIGALRM), -1, SIGALRM},
    {"UserSignal", send_signal(SIGUSR1), -1, SIGUSR1},
    {"BrokenPipe", send_signal(SIGPIPE), -1, SIGPIPE},
    {"FileTooLarge", send_signal(SIGXFSZ), -1, SIGXFSZ},
    {"Abort", send_signal(SIGABRT), -1, SIGABRT},
    {"SegmentationFault", send_signal(SIGSEGV), -1, SIGSEGV},
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

// The terminal after the program ended: its own settings back, the cursor shown.
void expect_terminal_given_back(const PtySession& session, const termios& settings) {
  expect_same_settings(settings_of(session), settings);
  EXPECT_TRUE(session.cursor().visible);
}

class TerminalEnding : public testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, PutsTheTerminalBackAndEndsAsAsked) {
  const Ending& ending = GetParam();
  PtyOptions options = PtyOptions::sized(40, 5);
  options.settings = users_settings();
  const auto session = run_terminal_child(hide_and_read_keys, options);
  ASSERT_TRUE(session->wait_for_report());
  EXPECT_TRUE(key_by_key(settings_of(*session))) << "key-by-key while running";
  EXPECT_FALSE(session->cursor().visible);

  ending.end(*session);
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), ending.exit_status);
  EXPECT_EQ(session->end_signal(), ending.end_signal);
  expect_terminal_given_back(*session, *options.settings);
  EXPECT_EQ(session->row_text(0).substr(0, 6), "ready ") << "no line end written";
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEnding, testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

// The same signals reach the real program at its first question.
class ProgramEndingBySignal : public testing::TestWithParam<Ending> {};

TEST_P(ProgramEndingBySignal, PutsTheTerminalBackAndEndsBySignal) {
  const Ending& ending = GetParam();
  PtyOptions options = utf8_terminal({80, 24});
  options.settings = users_settings();
  const auto session = PtySession::run_program(options);
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  ending.end(*session);
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), -1);
  EXPECT_EQ(session->end_signal(), ending.end_signal);
  expect_terminal_given_back(*session, *options.settings);
  EXPECT_EQ((Coord{session->cursor().column, session->cursor().row}), (Coord{6, 2}))
      << "nothing written on the way out";
}

std::vector<Ending> signal_endings() {
  std::vector<Ending> by_signal;
  for (const Ending& ending : endings)
    if (ending.end_signal != 0) by_signal.push_back(ending);
  return by_signal;
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndingBySignal, testing::ValuesIn(signal_endings()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Standard output that fails under the real program, with the keyboard on the terminal.

// In the child, before the program starts: standard output into `head -c 60`, which ends after
// the first 60 bytes, as in `tuplets | head -c 60`.
void output_into_head() {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(126);
  if (::fork() == 0) {
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execlp("head", "head", "-c", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[0]);
  ::close(ends[1]);
}

// Standard output into a file that may grow to 100 bytes, as under `ulimit -f`.
void output_into_a_small_file() {
  char path[] = "/tmp/tuplets-ending-XXXXXX";
  const int file = ::mkstemp(path);
  if (file < 0) ::_exit(126);
  ::unlink(path);
  const rlimit limit{100, 100};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
}

// Standard output into a pipe whose reader has gone, with SIGPIPE ignored: writes fail (EPIPE).
void output_into_a_broken_pipe_with_sigpipe_ignored() {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(126);
  ::close(ends[0]);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  ::signal(SIGPIPE, SIG_IGN);
}

struct FailingOutput {
  const char* name;
  void (*set_up)();
  int exit_status;   // -1: ended by a signal
  int end_signal;    // 0 unless a signal ends it
  const char* told;  // what standard error (the terminal) says; nothing when empty
};

void PrintTo(const FailingOutput& output, std::ostream* out) {
  *out << output.name;
}

const FailingOutput failing_outputs[] = {
    {"ReaderGone", output_into_head, -1, SIGPIPE, ""},
    {"FileBeyondItsLimit", output_into_a_small_file, -1, SIGXFSZ, ""},
    {"ReaderGoneWithSigpipeIgnored", output_into_a_broken_pipe_with_sigpipe_ignored, 1, 0,
     "tuplets: cannot write output: Broken pipe"},
};

class ProgramEndingOnFailedOutput : public testing::TestWithParam<FailingOutput> {};

// Waits until the program on the session's terminal has read every byte typed (`terminal` is the
// terminal's side that the program holds), or has ended; false when neither came in time.
// Polling the terminal first hands its input queue what the kernel still holds on its way there.
bool wait_until_read_or_ended(PtySession& session, int terminal) {
  const auto give_up = std::chrono::steady_clock::now() + PtySession::default_timeout;
  for (;;) {
    session.pump();  // takes in the program's end if it came
    int unread = 0;
    pollfd input{terminal, POLLIN, 0};
    if (session.ended() || (::poll(&input, 1, 0) >= 0 && ::ioctl(terminal, TIOCINQ, &unread) == 0 &&
                            unread == 0))
      return true;
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << unread << " bytes typed still unread by the program";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// The user types at the first question, each key echoed to standard output, until a write fails.
TEST_P(ProgramEndingOnFailedOutput, PutsTheTerminalBack) {
  const FailingOutput& output = GetParam();
  PtyOptions options = PtyOptions::sized(80, 24);
  options.settings = users_settings();
  const auto session = PtySession::run_function(
      [&](ChildLink&) -> int {
        output.set_up();
        ::execl(TUPLETS_BINARY, TUPLETS_BINARY, static_cast<char*>(nullptr));
        return 127;
      },
      options);
  // Typed keys wait until the program reads them key by key: before that, the terminal itself
  // would echo them onto the screen.
  ASSERT_TRUE(session->wait_until([&] {
    termios now{};
    return session->ended() ||
           (::tcgetattr(session->master(), &now) == 0 && (now.c_lflag & ECHO) == 0);
  }));
  // Each key's echo is a write; a reader that goes away may still take one or two, and the reader
  // takes its time to go. Each key is typed once the program has read the one before, so that it
  // reads them one at a time, until the program ends.
  const int terminal = ::open(::ptsname(session->master()), O_RDONLY | O_NOCTTY);
  ASSERT_GE(terminal, 0) << "the terminal's other side";
  const auto give_up = std::chrono::steady_clock::now() + PtySession::default_timeout;
  while (!session->ended() && std::chrono::steady_clock::now() < give_up) {
    session->send("1");
    if (!wait_until_read_or_ended(*session, terminal)) break;
  }
  ::close(terminal);
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), output.exit_status);
  EXPECT_EQ(session->end_signal(), output.end_signal);
  expect_same_settings(settings_of(*session), *options.settings);
  if (*output.told != '\0') {
    EXPECT_TRUE(session->shows(output.told)) << output.told;
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ProgramEndingOnFailedOutput, testing::ValuesIn(failing_outputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramEnding, TheRealProgramPutsTheTerminalBack) {
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "Ctrl+C at the second question" : "answered to the end");
    PtyOptions options = utf8_terminal({80, 24});
    options.settings = users_settings();
    const auto session = PtySession::run_program(options);
    ASSERT_TRUE(session->wait_for_text("Rows? "));
    if (interrupted) {
      session->send("13\r4");
      ASSERT_TRUE(session->wait_for_text("Notes? 4"));
      session->send("\x03");
    } else {
      session->send("13\r4\r6\rn\r");
    }
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), interrupted ? -1 : 0);
    EXPECT_EQ(session->end_signal(), interrupted ? SIGINT : 0);
    expect_terminal_given_back(*session, *options.settings);
    if (interrupted) {
      // The line being typed stays as it was; no line end follows it.
      EXPECT_EQ((Coord{session->cursor().column, session->cursor().row}), (Coord{8, 3}));
    } else {
      EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4 "));
    }
  }
}

// Ended with the cursor inside a long answer, the program leaves the cursor just after the
// answer's text, so that the shell writes below it and not over it.
TEST(ProgramEnding, LeavesTheCursorAfterTheAnswerBeingEdited) {
  const std::string answer(70, 'x');  // "Rows? " and 34 of them on row 2, 36 on row 3
  for (const Ending& ending : {endings[1], endings[2], endings[3]}) {
    SCOPED_TRACE(ending.name);
    const auto session = PtySession::run_program(utf8_terminal({40, 10}));
    ASSERT_TRUE(session->wait_for_text("Rows? "));
    session->send(answer + "\x1b[H");  // Home
    ASSERT_TRUE(session->wait_until([&] {
      return session->shows(std::string(36, 'x')) &&
             Coord{session->cursor().column, session->cursor().row} == Coord{6, 2};
    }));
    const std::vector<std::string> screen = session->screen();
    ending.end(*session);
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->end_signal(), ending.end_signal);
    EXPECT_EQ(session->screen(), screen);
    EXPECT_EQ((Coord{session->cursor().column, session->cursor().row}), (Coord{36, 3}));
  }
}

TEST(ProgramEnding, ClosingTheTerminalEndsTheProgramBySighup) {
  const auto session = PtySession::run_program(PtyOptions::sized(80, 24));
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->hang_up();
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->end_signal(), SIGHUP);
}

// --- A process stuck writing to a terminal that reads nothing for now.

// What /proc says process `pid` is doing: for one asleep in a system call, the call's number and
// arguments, the same line for as long as it sleeps there; otherwise "running".
std::string system_call_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  std::getline(file, line);
  return line;
}

bool writes_output(const std::string& system_call) {
  std::istringstream fields(system_call);
  std::string number, descriptor;
  fields >> number >> descriptor;
  return number == std::to_string(SYS_write) && descriptor == "0x1";
}

// Waits until process `pid` is stuck writing to its standard output: asleep in one write for
// `quiet` on end, the terminal full. Just after the write first sleeps, the terminal may still
// have room for a few bytes for a while. Nothing of the output is taken in meanwhile: a wait of the
// session would let the process go on. False when it is not stuck within the session's usual time.
[[nodiscard]] bool wait_until_stuck_writing_output(
    pid_t pid, std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + PtySession::default_timeout;
  std::string asleep_in;
  auto since = Clock::now();
  for (;;) {
    const std::string now = system_call_of(pid);
    const auto at = Clock::now();
    if (!writes_output(now) || now != asleep_in) {
      asleep_in = now;
      since = at;
    } else if (at - since >= quiet) {
      return true;
    }
    if (at > give_up) return false;
    ::usleep(1000);
  }
}

// A terminal that has stopped reading (a stalled link, a paused pane): the program is stuck
// writing to it when SIGTERM comes, and must still end at once, its settings put back.
TEST(TerminalEnding, AStalledTerminalStillLetsASignalEndTheProgram) {
  PtyOptions options = PtyOptions::sized(80, 24);
  options.settings = users_settings();
  const auto session = run_terminal_child(
      [](platform::Terminal& terminal, ChildLink& link) -> int {
        terminal.set_cursor({0, 0}, false);
        terminal.present();
        link.report();
        link.wait_for_go();
        // Output without end, far more than the terminal's buffers hold.
        for (int step = 0;; ++step) {
          terminal.scroll_cells({0, 1, 79, 23}, {0, 0}, ' ', grey);
          terminal.write_cells({0, 23}, std::string(79, static_cast<char>('a' + step % 26)), grey);
          terminal.present();
        }
      },
      options);
  // Output starts once the report is in: a test that read on while waiting for it would race the
  // output without end.
  ASSERT_TRUE(session->wait_for_report());
  session->go();
  // The terminal reads nothing from here on, until the child has ended.
  ASSERT_TRUE(wait_until_stuck_writing_output(session->pid()))
      << "the child should be blocked on the full terminal";

  // Its end, waited for on a descriptor of its own: the session's waits would read the terminal.
  const int child = static_cast<int>(::syscall(SYS_pidfd_open, session->pid(), 0));
  ASSERT_GE(child, 0) << "pidfd_open";
  ::kill(session->pid(), SIGTERM);
  pollfd end{child, POLLIN, 0};
  const int ready = ::poll(&end, 1, 2000);
  ::close(child);
  ASSERT_EQ(ready, 1) << "still running 2 s after SIGTERM";
  int status = 0;
  ASSERT_EQ(::waitpid(session->pid(), &status, 0), session->pid());
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expect_same_settings(settings_of(*session), *options.settings);
  // The terminal reads again, and the cursor it was left with shows.
  session->pump();
  EXPECT_TRUE(session->cursor().visible);
}

// --- A signal while the real program is stuck writing the echo of a paste.

struct EndingSignal {
  const char* name;
  int number;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) {
  *out << ending.name;
}

// Sent from outside: a typed Ctrl+C would wait behind the pasted keys the program has not read.
const EndingSignal signals_while_echoing[] = {
    {"Terminate", SIGTERM},
    {"Interrupt", SIGINT},
    {"HangUp", SIGHUP},
    {"Quit", SIGQUIT},
};

class ProgramEndingWhileEchoing : public testing::TestWithParam<EndingSignal> {};

// A paste into the start of a long answer that ends on the bottom row: every key pasted moves the
// tail on, and every row the answer grows by scrolls the screen, far more output than the terminal
// holds while it does not read. The signal comes while the program sleeps in the middle of writing
// it; whatever it had written last, the cursor must come back shown, after the answer.
TEST_P(ProgramEndingWhileEchoing, ShowsTheCursorAfterTheText) {
  const EndingSignal& ending = GetParam();
  const Coord size{80, 24};
  // "Rows? " and the answer fill rows 2 to 23, the last of them in part.
  const std::string answer(size.column * (size.row - 2) - 6 - size.column / 2, '1');
  const std::string paste(20000, '2');
  // Where the write is cut differs from run to run: a few runs meet more of the places.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PtyOptions options = utf8_terminal(size);
    options.settings = users_settings();
    const auto session = PtySession::run_program(options);
    ASSERT_TRUE(session->wait_for_text("Rows? "));
    session->send(answer + "\x1b[H");  // Home
    ASSERT_TRUE(session->wait_until([&] {
      return session->row_text(size.row - 1).find(std::string(size.column / 2, '1')) == 0 &&
             Coord{session->cursor().column, session->cursor().row} == Coord{6, 2};
    }));
    // send() takes output in only while the terminal's input is full; from its return on, nothing
    // reads the output.
    session->send(paste);
    ASSERT_TRUE(wait_until_stuck_writing_output(session->pid()));

    session->signal(ending.number);
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->end_signal(), ending.number);
    expect_terminal_given_back(*session, *options.settings);
    EXPECT_EQ(session->cursor().row, size.row - 1) << "after the answer, on the bottom row";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndingWhileEchoing,
                         testing::ValuesIn(signals_while_echoing),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
