#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/stream_io.h"
#include "platform/vt.h"

namespace platform {
namespace {

// --- Putting the terminal back.
//
// The one piece of state outside the console record: what the exit and signal handlers share with
// the terminal. A signal handler can reach nothing else, so it is file-static. start() writes
// it before the terminal is changed; restore_terminal() reads it.
struct Restoration {
  termios keyboard_settings{};                         // the terminal's own, as start() found them
  volatile std::sig_atomic_t keyboard_set = 0;         // they have been changed
  volatile std::sig_atomic_t cursor_maybe_hidden = 0;  // a hide may be the last the terminal got
  Terminal* showing = nullptr;  // the terminal whose screen goes out at exit (not at a signal)
  // The terminal has been resized since the screen was last checked. A size that changed and
  // changed back is still a resize: the terminal may have cut or moved what it showed.
  volatile std::sig_atomic_t resized = 0;
};
Restoration restoration;

// Async-signal-safe, and never blocks: a terminal that reads nothing (a stalled link, a paused
// pane) must not keep the process from ending. The settings come first; the cursor is shown only
// when the terminal takes the bytes at once.
void restore_terminal() {
  if (restoration.keyboard_set != 0)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &restoration.keyboard_settings);
  if (restoration.cursor_maybe_hidden != 0) {
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & POLLOUT) != 0) {
      [[maybe_unused]] const ssize_t written =
          ::write(STDOUT_FILENO, vt::show_cursor_bytes, sizeof vt::show_cursor_bytes - 1);
    }
  }
}

// At exit the screen is finished first: what the program wrote last is still to go out.
void restore_at_exit() {
  if (restoration.showing != nullptr) restoration.showing->present();
  restore_terminal();
}

// The signals that end the process: the terminal is put back, then the signal ends the process by
// its default action, so that the shell sees the usual status. The signal stays blocked while this
// runs, so the raised one is delivered as soon as it returns.
void end_by_signal(int number) {
  restore_terminal();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void end_by_signals() {
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : ending_signals)
    sigaddset(&action.sa_mask, number);  // one restoration at a time
  for (const int number : ending_signals) {
    struct sigaction current {};
    // A signal the process was started to ignore (nohup, a background job) stays ignored.
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

// SIGWINCH interrupts the wait for keys, so that a resize is repainted while the program idles. It
// is blocked at all other times, so none slips in between a look at the window size and the wait.
void wake_on_resize(int) {
  restoration.resized = 1;
}

void catch_resizes() {
  struct sigaction action {};
  action.sa_handler = wake_on_resize;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, nullptr);
  sigset_t resize;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  ::sigprocmask(SIG_BLOCK, &resize, nullptr);
}

// The signal mask for the wait: as it is, with SIGWINCH let through.
sigset_t mask_waking_on_resize() {
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  sigdelset(&mask, SIGWINCH);
  return mask;
}

// Key-by-key settings from the terminal's own: no line editing and no echo; the signal keys
// Ctrl+C and Ctrl+\ kept, but no suspend key and no other special keys (IEXTEN), so that Ctrl+Z,
// Ctrl+V and Ctrl+O reach the program; no flow control, so Ctrl+S and Ctrl+Q reach it too and
// output never freezes; Enter gives 13 and Ctrl+J 10; bytes keep all eight bits. Output is left
// alone.
termios key_by_key(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  settings.c_lflag |= ISIG;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  settings.c_cc[VINTR] = 0x03;  // Ctrl+C
  settings.c_cc[VQUIT] = 0x1c;  // Ctrl+Backslash
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  settings.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  // A read returns as soon as one byte is there; reads are made only when poll says one is.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// When the terminal does not tell its size.
constexpr Coord fallback_size{80, 24};
// Beyond this the model would cost more memory than any real screen needs.
constexpr Coord largest_size{2048, 1024};

Coord terminal_size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return fallback_size;
  return {std::min<int>(size.ws_col, largest_size.column),
          std::min<int>(size.ws_row, largest_size.row)};
}

// Whether the character set of the locale that the program chose (LC_CTYPE) is UTF-8.
bool locale_is_utf8() {
  std::string codeset = ::nl_langinfo(CODESET);
  std::erase(codeset, '-');
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return codeset == "utf8";
}

bool fits_one_cell(char32_t glyph) {
  return ::wcwidth(static_cast<wchar_t>(glyph)) == 1;
}

// Sends all the bytes, repeating only after a partial write or an interruption. False when the
// terminal took them not all.
bool send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the terminal non-blocking: wait until it takes more.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

Terminal::~Terminal() {
  if (!started_) return;
  present();
  restore_terminal();
  restoration.keyboard_set = 0;
  restoration.cursor_maybe_hidden = 0;
  restoration.showing = nullptr;
}

void Terminal::start() {
  if (started_) return;
  started_ = true;
  const bool screen = ::isatty(STDOUT_FILENO) == 1;
  const bool keyboard = ::isatty(STDIN_FILENO) == 1;
  if (screen) {
    screen_ =
        make_mirrored_screen(terminal_size(), make_glyph_set(locale_is_utf8(), fits_one_cell));
    restoration.showing = this;
    catch_resizes();
  }
  if (screen || keyboard) {
    std::atexit(restore_at_exit);
    end_by_signals();
  }
  if (keyboard) keyboard_ = start_keyboard();
}

bool Terminal::start_keyboard() {
  termios own{};
  if (::tcgetattr(STDIN_FILENO, &own) != 0) return false;
  restoration.keyboard_settings = own;
  restoration.keyboard_set = 1;  // from here on, a signal puts the settings back
  const termios keys = key_by_key(own);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
    restoration.keyboard_set = 0;
    return false;
  }
  decoder_ = make_key_decoder(locale_is_utf8(), own.c_cc[VERASE]);
  return true;
}

bool Terminal::follow_terminal_size() {
  if (!screen_) return false;
  const bool resized = restoration.resized != 0;
  restoration.resized = 0;
  platform::follow_terminal_size(*screen_, terminal_size(), resized);
  return true;
}

void Terminal::present() {
  if (!follow_terminal_size()) return;
  bring_up_to_date(*screen_);
  const bool ends_hidden = screen_->view.cursor_shown == false;
  // A signal may end the program half-way through the write.
  if (ends_hidden || screen_->unsent.find(vt::hide_cursor_bytes) != std::string::npos)
    restoration.cursor_maybe_hidden = 1;
  if (send_all(screen_->unsent)) {
    restoration.cursor_maybe_hidden = ends_hidden ? 1 : 0;
  } else {
    // The terminal may show anything after a failed write: the next update writes it all over.
    lose_view(screen_->view, screen_->view.size);
  }
  screen_->unsent.clear();
}

std::optional<ScreenInfo> Terminal::screen_info() {
  if (!follow_terminal_size()) return std::nullopt;
  return platform::screen_info(screen_->model);
}

bool Terminal::write_cells(Coord at, std::string_view bytes, Attribute attribute) {
  if (!follow_terminal_size()) return false;
  mirror_write_cells(*screen_, at, bytes, attribute);
  return true;
}

void Terminal::fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) {
  if (follow_terminal_size()) mirror_fill_cells(*screen_, start, count, byte, attribute);
}

void Terminal::scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                            Attribute fill_attribute) {
  if (follow_terminal_size())
    mirror_scroll_cells(*screen_, source, destination, fill_byte, fill_attribute);
}

bool Terminal::set_cursor_position(Coord cell) {
  return follow_terminal_size() && platform::set_cursor_position(screen_->model, cell);
}

std::optional<bool> Terminal::cursor_visible() {
  if (!follow_terminal_size()) return std::nullopt;
  return screen_->model.cursor_visible;
}

void Terminal::set_cursor_visible(bool visible) {
  if (follow_terminal_size()) screen_->model.cursor_visible = visible;
}

bool Terminal::set_window(Rect window) {
  if (!follow_terminal_size()) return false;
  // The window is as large as the terminal allows; it can be moved, not resized, and it keeps the
  // cursor on view.
  ScreenBuffer& model = screen_->model;
  const Rect current = model.window;
  const bool same_size = window.right - window.left == current.right - current.left &&
                         window.bottom - window.top == current.bottom - current.top;
  if (!same_size || !platform::set_window(model, window)) return false;
  fit_window(model, screen_->view.size);
  return model.window == window;
}

void Terminal::beep() {
  if (!screen_) return;
  present();
  std::string out;
  vt::bell(out);
  send_all(out);
}

long Terminal::write_stream(const char* bytes, std::size_t count) {
  if (const int error = write_all(STDOUT_FILENO, {bytes, count})) end_for_failed_output(error);
  return static_cast<long>(count);
}

// Settled once at start(): what standard input is does not change while the program runs.
bool Terminal::is_keyboard() {
  return keyboard_;
}

std::optional<int> Terminal::quiet_time_left() const {
  return quiet_time_remaining(decoder_, std::chrono::steady_clock::now() - last_key_byte_);
}

int Terminal::read_keys(KeyCode* into, int room) {
  if (!keyboard_ || keyboard_gone_) return -1;
  if (room <= 0) return 0;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0 || input.revents == 0) {
    // Nothing more came: an Esc that has waited out its quiet time is the Esc key.
    if (quiet_time_left() == 0) {
      if (const std::optional<KeyCode> code = decode_quiet(decoder_)) {
        into[0] = *code;
        return 1;
      }
    }
    return 0;
  }
  // One code per byte at most: bytes beyond `room` stay in the terminal for the next call.
  unsigned char bytes[512];
  const ssize_t count =
      ::read(STDIN_FILENO, bytes, std::min(static_cast<std::size_t>(room), sizeof bytes));
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (count <= 0) {
    keyboard_gone_ = true;  // hung up (EIO) or ended
    return -1;
  }
  last_key_byte_ = std::chrono::steady_clock::now();
  int taken = 0;
  for (ssize_t i = 0; i < count; ++i) {
    if (const std::optional<KeyCode> code = decode_byte(decoder_, bytes[i])) into[taken++] = *code;
  }
  return taken;
}

void Terminal::wait_for_keys(int timeout_ms) {
  present();
  if (!keyboard_ || keyboard_gone_) return;
  int wait_ms = timeout_ms;
  if (const std::optional<int> quiet = quiet_time_left()) {
    if (*quiet == 0) return;
    wait_ms = wait_ms < 0 ? *quiet : std::min(wait_ms, *quiet);
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  const timespec timeout{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
  const sigset_t mask = mask_waking_on_resize();
  // Sleeps in the kernel until a byte (or the end) comes, the time is up, or a resize signal.
  ::pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, wait_ms < 0 ? nullptr : &timeout, &mask);
  present();  // a resize while waiting is repainted at once
}

long Terminal::read_stream(char* into, std::size_t room) {
  present();  // the screen is finished before the program waits for more input
  return std::max(read_some(STDIN_FILENO, into, room), 0L);  // a failed read counts as the end
}

}  // namespace platform
