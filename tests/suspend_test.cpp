// Suspending the program: Ctrl+Z, or a stop from outside. While it is stopped the terminal has its
// own settings back; once it is continued the program takes its key-by-key settings again and
// writes its whole screen again, at whatever size the terminal has by then, and the dialogue goes
// on. Started with SIGTSTP ignored (a shell without job control), Ctrl+Z is a key the line editor
// ignores.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/expected_screens.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_settings.h"

namespace {

using std::chrono::milliseconds;

// What the small shell below does when the program stops.
enum class OnStop {
  report,                // takes the terminal back and reports
  restore_own_settings,  // the same, after putting the terminal's settings back as shells do
};

// A shell with job control, as small as it can be: it runs the program as a job of its own in the
// foreground of the terminal. When the job stops, the shell takes the terminal back, writes a line
// as shells do and reports; on go() it gives the terminal back and continues the job. It ends with
// the job's exit status.
std::function<int(ChildLink&)> job_control_shell(OnStop on_stop, bool suspend_ignored = false) {
  return [on_stop, suspend_ignored](ChildLink& link) {
    termios own{};
    ::tcgetattr(STDIN_FILENO, &own);
    ::signal(SIGTTOU, SIG_IGN);  // so that the shell may take the terminal back
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(STDIN_FILENO, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      if (suspend_ignored) ::signal(SIGTSTP, SIG_IGN);
      ::execl(TUPLETS_BINARY, TUPLETS_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
      int status = 0;
      if (::waitpid(job, &status, WUNTRACED) < 0) return 126;
      if (!WIFSTOPPED(status))
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      if (on_stop == OnStop::restore_own_settings) ::tcsetattr(STDIN_FILENO, TCSANOW, &own);
      const char stopped[] = "\r\n[1]+  Stopped\r\n$ fg\r\n";
      [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, stopped, sizeof stopped - 1);
      link.report();
      link.wait_for_go();
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
    }
  };
}

PtyOptions options(int columns, int rows) {
  PtyOptions options = utf8_terminal({columns, rows});
  options.settings = users_settings();
  return options;
}

// The program's screen after `keys`, on a terminal of `columns` x `rows` from the start.
ScreenShot screen_after(const std::string& keys, int columns, int rows) {
  auto session = PtySession::run_program(options(columns, rows));
  EXPECT_TRUE(session->wait_for_text("Rows? "));
  session->send(keys);
  EXPECT_TRUE(session->wait_until_idle());
  return session->screen_shot();
}

// Continues the stopped program: it must write its screen again as `keys` leave it on a terminal
// of `columns` x `rows`, and take keys one by one again.
void expect_resumed(PtySession& session, const std::string& keys, int columns, int rows) {
  session.go();
  const ScreenShot expected = screen_after(keys, columns, rows);
  EXPECT_TRUE(session.wait_until([&] { return session.screen_shot() == expected; }))
      << testing::PrintToString(session.screen());
  EXPECT_TRUE(key_by_key(settings_of(session)));
}

// The job the shell runs: its only child.
pid_t job_of(const PtySession& session) {
  const std::string path = "/proc/" + std::to_string(session.pid()) + "/task/" +
                           std::to_string(session.pid()) + "/children";
  pid_t job = -1;
  std::ifstream(path) >> job;
  return job;
}

TEST(Suspend, CtrlZStopsAndFgResumesAtTheNewSize) {
  const auto session = PtySession::run_function(job_control_shell(OnStop::report), options(40, 10));
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  // An answer over two rows, "Notes? 4," and 31 x on row 3, 37 x on row 4, with the cursor back
  // at its start.
  const std::string typed = "13\r4," + std::string(68, 'x') + "\x1b[H";
  session->send(typed);
  ASSERT_TRUE(session->wait_until([&] {
    return session->shows(std::string(37, 'x')) && session->cursor().row == 3 &&
           session->cursor().column == 7;
  }));

  session->send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(session->wait_for_report());
  expect_same_settings(settings_of(*session), users_settings());
  EXPECT_TRUE(session->cursor().visible);
  // The shell wrote its lines below the answer, not over it.
  EXPECT_EQ(session->row_text(4).substr(0, 38), std::string(37, 'x') + " ");
  EXPECT_EQ(session->row_text(5).substr(0, 13), "[1]+  Stopped");

  // The terminal changes size while the program is stopped; the shell has written over it.
  session->resize(60, 12);
  expect_resumed(*session, typed, 60, 12);

  session->send("\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4 "));
  expect_same_settings(settings_of(*session), users_settings());
}

// Ended while stopped, before it could show its screen again: the shell has written since, so the
// cursor stays where the shell left it instead of going back after the answer.
TEST(Suspend, EndedWhileStoppedItLeavesTheCursorWhereTheShellPutIt) {
  const auto session = PtySession::run_function(job_control_shell(OnStop::report), options(40, 10));
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send("13\r4," + std::string(68, 'x') + "\x1b[H");
  ASSERT_TRUE(session->wait_until([&] { return session->cursor().column == 7; }));
  session->send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(session->wait_for_report());
  const std::vector<std::string> shells_screen = session->screen();
  const ScreenCursor shells_cursor = session->cursor();

  const pid_t job = job_of(*session);
  ASSERT_GT(job, 0);
  ::kill(job, SIGTERM);
  session->go();
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 128 + SIGTERM);
  EXPECT_EQ(session->screen(), shells_screen);
  EXPECT_EQ(session->cursor().row, shells_cursor.row);
  EXPECT_EQ(session->cursor().column, shells_cursor.column);
}

// Stopped by SIGSTOP, which no program can catch: the shell puts its own settings back, and once
// continued the program takes the key-by-key ones again and writes its screen again.
TEST(Suspend, AStopFromOutsideIsFollowedByTheScreenAndTheKeys) {
  const auto session =
      PtySession::run_function(job_control_shell(OnStop::restore_own_settings), options(40, 10));
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send("256\r255\r256\r");
  ASSERT_TRUE(session->wait_for_text("Another? (y/n) "));
  const pid_t job = job_of(*session);
  ASSERT_GT(job, 0);

  ::kill(job, SIGSTOP);
  ASSERT_TRUE(session->wait_for_report());
  expect_same_settings(settings_of(*session), users_settings());
  expect_resumed(*session, "256\r255\r256\r", 40, 10);

  // Keys reach the program one by one again: Enter gives 13, not a line for the terminal.
  session->send("n\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  expect_same_settings(settings_of(*session), users_settings());
}

// On a terminal that edits its own lines, the stop throws away what was typed of the answer and the
// shell writes below the question; once continued, the program asks the question again.
TEST(Suspend, OnAPlainTerminalTheQuestionIsAskedAgainAfterFg) {
  PtyOptions plain = options(40, 10);
  plain.environment.push_back("TERM=dumb");
  const auto session = PtySession::run_function(job_control_shell(OnStop::report), plain);
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send("13\r");
  ASSERT_TRUE(session->wait_for_text("Notes? "));
  session->send("4\x1a");  // Ctrl+Z, with the answer half typed
  ASSERT_TRUE(session->wait_for_report());
  session->go();
  // Row 4 has the shell's "[1]+  Stopped", row 5 its "$ fg".
  ASSERT_TRUE(session->wait_until([&] { return session->row_text(6).starts_with("Notes? "); }))
      << testing::PrintToString(session->screen());
  session->send("4\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4"));
  // The program's bytes after the stop: no escape sequence either.
  const std::string& received = session->received();
  const std::size_t after_report = received.rfind("\x1b\\");
  ASSERT_NE(after_report, std::string::npos);
  EXPECT_EQ(received.find('\x1b', after_report + 2), std::string::npos);
}

// Whether the process is stopped.
bool stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line(std::istreambuf_iterator<char>(stat), {});
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

// The terminal's output settings changed while the program was stopped, its input on a pipe (so
// that nothing but its screen is on the terminal, whose settings it never sets): once continued,
// its line ends follow the settings the terminal has then. Raw output needs the CR it did not send
// before, and the usual settings add the one it sent.
TEST(Suspend, LineEndsFollowOutputSettingsChangedDuringAStop) {
  const platform::Coord size{80, 10};
  const std::vector<Calculation> calculations(6, Calculation{13, 4, 6});
  const struct {
    const OutputSettings& before;
    const OutputSettings& after;
  } cases[] = {{output_settings[0], output_settings[1]}, {output_settings[1], output_settings[0]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before.name) + " to " + c.after.name);
    PtyOptions options = utf8_terminal(size);
    options.input_on_pipe = true;
    options.settings = users_settings(c.before);
    const auto session = PtySession::run_program(options);
    ASSERT_TRUE(session->wait_for_text(title));
    session->signal(SIGSTOP);
    ASSERT_TRUE(session->wait_until([&] { return stopped(session->pid()); }));
    const termios after = users_settings(c.after);
    ASSERT_EQ(::tcsetattr(session->master(), TCSANOW, &after), 0);
    const std::size_t stop_at = session->received().size();
    session->signal(SIGCONT);
    session->send(typed_input(calculations));
    session->close_input();
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
    expect_same_screen(*session, program_screen(size, calculations).buffer(), true);
    EXPECT_EQ(session->received().find("\r\r\n", stop_at), std::string::npos)
        << testing::PrintToString(session->received().substr(0, stop_at)) << " || "
        << testing::PrintToString(session->received().substr(stop_at));
  }
}

TEST(Suspend, WithoutJobControlCtrlZIsAnIgnoredKey) {
  const auto session = PtySession::run_function(
      job_control_shell(OnStop::report, /*suspend_ignored=*/true), options(40, 10));
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send(
      "1\x1a"
      "3\r4\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_TRUE(session->shows("Rows? 13"));
  EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4 "));
}

}  // namespace
