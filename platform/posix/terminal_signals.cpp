#include "platform/posix/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/posix/vt.h"
#include "platform/stream_io.h"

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

namespace {

// One write of `size` bytes, again if a signal interrupts it: whether the terminal took them all.
bool write_once(const char* bytes, std::size_t size) {
  ssize_t written = 0;
  do {
    written = ::write(STDOUT_FILENO, bytes, size);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(size);
}

// Sends `bytes` (a CAN, then the rest) without ever waiting. Standard output is made non-blocking
// for the while: fcntl() is async-signal-safe, and the flags are put back before this returns, as
// the open file is shared with the shell. The CAN goes first only when `cut`: the program's own
// write may have stopped inside a sequence. When the terminal does not take all of the bytes at
// once (it reads slowly, or not at all), what it has not taken is dropped, the end of the
// program's last screen update with it, and the bytes go again into the room that makes, always
// with the CAN: the terminal may have read up to any point of what was dropped.
void send_without_waiting(const char* bytes, std::size_t size, bool cut) {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return;
  if (!write_once(cut ? bytes : bytes + 1, cut ? size : size - 1)) {
    ::tcflush(STDOUT_FILENO, TCOFLUSH);
    write_once(bytes, size);
  }
  if (blocking) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

}  // namespace

// The settings come first; then the cursor is moved below the text and shown.
void restore_terminal(WhenFull when_full) {
  if (signals.settings_changed != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &signals.own_settings);
  static constexpr SignalRecord::CursorMove no_move{};
  const SignalRecord::CursorMove& move =
      signals.stopped_since_shown != 0 ? no_move : signals.handing_back[signals.handing_back_slot];
  const bool show = signals.cursor_maybe_hidden != 0;
  if (!show && move.size == 0) return;
  // CAN, the move, the show; no strings here, whose memory a handler may not take.
  char bytes[1 + sizeof move.bytes + sizeof vt::show_cursor_bytes];
  std::size_t size = 0;
  bytes[size++] = vt::cancel_sequence_bytes[0];
  for (std::size_t i = 0; i < move.size; ++i)
    bytes[size++] = move.bytes[i];
  if (show) {
    for (std::size_t i = 0; i + 1 < sizeof vt::show_cursor_bytes; ++i)
      bytes[size++] = vt::show_cursor_bytes[i];
  }
  const bool cut = signals.writing != 0;
  if (when_full == WhenFull::drop) {
    send_without_waiting(bytes, size, cut);
  } else {
    [[maybe_unused]] const int error = write_all(
        STDOUT_FILENO, cut ? std::string_view{bytes, size} : std::string_view{bytes + 1, size - 1});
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
  restore_terminal(WhenFull::wait);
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
  restore_terminal(WhenFull::drop);
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// Ctrl+Z or SIGTSTP: the terminal is put back and the process stops as by default; once it is
// continued, the terminal takes the key-by-key settings and the screen again (take_signals()).
void stop_for_a_while(int) {
  const int saved_errno = errno;
  restore_terminal(WhenFull::drop);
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
