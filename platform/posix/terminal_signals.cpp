#include "platform/posix/terminal_signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/posix/vt.h"

namespace platform {

SignalRecord signals;

void keep_handing_back_move(std::optional<Coord> target) {
  const int next = 1 - signals.handing_back_slot;
  SignalRecord::CursorMove& move = signals.handing_back[next];
  std::string bytes;
  if (target) vt::move_cursor_to(bytes, *target);
  move.size = std::min(bytes.size(), sizeof move.bytes);
  std::copy_n(bytes.data(), move.size, move.bytes);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the bytes before the switch
  signals.handing_back_slot = next;
}

// Never blocks: a terminal that reads nothing (a stalled link, a paused
// pane) must not keep the process from ending. The settings come first; the cursor is moved below
// the text and shown only when the terminal takes the bytes at once.
void restore_terminal() {
  if (signals.settings_changed != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &signals.own_settings);
  static constexpr SignalRecord::CursorMove no_move{};
  const SignalRecord::CursorMove& move =
      signals.stopped_since_shown != 0 ? no_move : signals.handing_back[signals.handing_back_slot];
  if (signals.cursor_maybe_hidden == 0 && move.size == 0) return;
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&output, 1, 0) != 1 || (output.revents & POLLOUT) == 0) return;
  if (move.size != 0) {
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, move.bytes, move.size);
  }
  if (signals.cursor_maybe_hidden != 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(STDOUT_FILENO, vt::show_cursor_bytes, sizeof vt::show_cursor_bytes - 1);
  }
}

void keep_screen_for_exit(void* showing, void (*show_screen)(void*)) {
  signals.show_screen = show_screen;
  signals.showing = showing;
}

// At exit the screen is finished first: what the program wrote last is still to go out.
void restore_at_exit() {
  if (signals.showing != nullptr && signals.show_screen != nullptr)
    signals.show_screen(signals.showing);
  restore_terminal();
}

void note_continue(int) {
  signals.continued = 1;
}

namespace {

// The signals whose default action ends the process; KILL and STOP cannot be caught. The
// real-time signals end it too and are added at run time.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals the program acts on while it waits: a resize, a continue after a stop, and the
// suspend key. They are blocked at all other times, so that none slips in between a look at what
// they note and the wait, and so that none cuts into the bytes of a screen update.
constexpr int waking_signals[] = {SIGWINCH, SIGCONT, SIGTSTP};

// The terminal is put back, then the signal ends the process by its default action, so that the
// shell sees the usual status. The signal stays blocked while this runs, so the raised one is
// delivered as soon as it returns; a fault (SEGV, BUS, FPE, ILL) happens again and ends it too.
void end_by_signal(int number) {
  restore_terminal();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// Ctrl+Z or SIGTSTP: the terminal is put back and the process stops as by default; once it is
// continued, the terminal takes the key-by-key settings and the screen again (take_signals()).
void stop_for_a_while(int) {
  const int saved_errno = errno;
  restore_terminal();
  signals.stopped_since_shown = 1;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);  // the process stops here
  ::sigprocmask(SIG_BLOCK, &suspend, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  signals.continued = 1;
  errno = saved_errno;
}

void note_resize(int) {
  signals.resized = 1;
}

// Whether the process was started with the signal ignored (nohup, a background job, a shell
// without job control): it then stays ignored.
bool ignored_from_start(int number) {
  struct sigaction current {};
  return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void handle(int number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  ::sigaction(number, &action, nullptr);
}

CaughtSignals catch_signals() {
  // One handler at a time, whatever signal comes during it: each may touch the terminal.
  sigset_t all;
  sigfillset(&all);
  auto catch_ending = [&](int number) {
    if (!ignored_from_start(number)) handle(number, end_by_signal, all);
  };
  for (const int number : ending_signals)
    catch_ending(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    catch_ending(number);

  CaughtSignals caught;
  handle(SIGWINCH, note_resize, all);
  handle(SIGCONT, note_continue, all);
  caught.may_suspend = !ignored_from_start(SIGTSTP);
  if (caught.may_suspend) handle(SIGTSTP, stop_for_a_while, all);

  sigset_t waking;
  sigemptyset(&waking);
  for (const int number : waking_signals)
    sigaddset(&waking, number);
  ::sigprocmask(SIG_BLOCK, &waking, &caught.waiting_mask);
  for (const int number : waking_signals)
    sigdelset(&caught.waiting_mask, number);
  return caught;
}

}  // namespace platform
