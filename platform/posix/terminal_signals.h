// What runs in a signal handler, and the record it shares with the terminal. Everything here that
// a handler calls is async-signal-safe: the handlers put the terminal back, stop the process, or
// raise a flag in the record for the terminal to act on. The terminal (terminal.cpp) is above
// this: it sets the record up and reads its flags; nothing here knows the terminal.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <optional>

#include "platform/platform.h"

namespace platform {

// The one piece of state outside the console record: a signal handler can reach nothing else, so
// it is shared by the handlers and the terminal. The terminal writes it before it changes
// anything; the handlers only read it and raise flags in it.
struct SignalRecord {
  termios own_settings{};                              // the terminal's own, as start() found them
  volatile std::sig_atomic_t settings_changed = 0;     // the terminal has the key-by-key ones
  volatile std::sig_atomic_t cursor_maybe_hidden = 0;  // a hide may be the last the terminal got
  // A write to the terminal is under way: a signal may cut it off in the middle of a sequence.
  volatile std::sig_atomic_t writing = 0;
  // The terminal has been resized since the screen was last checked. A size that changed and
  // changed back is still a resize: the terminal may have cut or moved what it showed.
  volatile std::sig_atomic_t resized = 0;
  // The process was stopped and has been continued: the terminal may show anything and may have
  // the shell's settings.
  volatile std::sig_atomic_t continued = 0;
  // What shows the screen at exit (not at a signal): the terminal's own, called with `showing`.
  void* showing = nullptr;
  void (*show_screen)(void* showing) = nullptr;
  // The cursor move that hands the terminal back below the program's text (see
  // cursor_for_handing_back()). Two slots: the terminal fills the one not in use, then switches, so
  // that a handler never reads a move half written.
  struct CursorMove {
    char bytes[24] = {};
    std::size_t size = 0;
  };
  CursorMove handing_back[2];
  volatile std::sig_atomic_t handing_back_slot = 0;
  // The process has been stopped since the screen was last shown: the shell may have written
  // anywhere, and the move above may no longer be below the text.
  volatile std::sig_atomic_t stopped_since_shown = 0;
};
extern SignalRecord signals;

// Keeps what shows the screen at exit: `show_screen`(`showing`); nothing when `showing` is null.
void keep_screen_for_exit(void* showing, void (*show_screen)(void*));

// Keeps the move that hands the terminal back below the program's text for `target`, or no move.
void keep_handing_back_move(std::optional<Coord> target);

// What restore_terminal() does when the terminal does not take its bytes at once.
enum class WhenFull {
  // Waits until it does: at exit, where what the program wrote last is shown whole first.
  wait,
  // Drops what the terminal has not taken yet and sends the bytes in its place: in a signal
  // handler, which must end the process even when the terminal never reads again.
  drop,
};

// Puts back the terminal's own settings and a visible cursor below the text. With `drop`, it is
// async-signal-safe and never waits.
void restore_terminal(WhenFull when_full);

// At exit: the terminal's screen finished, then put back.
void restore_at_exit();

// Installs `handler` for signal `number`, with `mask` blocked while it runs.
void handle(int number, void (*handler)(int), const sigset_t& mask);

// Notes that the process was continued.
void note_continue(int);

// What catch_signals() settled.
struct CaughtSignals {
  bool may_suspend = false;  // the suspend key may suspend the process
  sigset_t waiting_mask{};   // the signal mask for a wait: the waking signals let through
};

// Installs the handlers and blocks the waking signals.
CaughtSignals catch_signals();

}  // namespace platform
