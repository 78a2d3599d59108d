#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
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
#include "platform/posix/terminal_signals.h"
#include "platform/posix/vt.h"

namespace platform {
namespace {

// Key-by-key settings from the terminal's own: no line editing and no echo; the signal keys
// Ctrl+C and Ctrl+\ kept, and Ctrl+Z when the process may suspend, but no other special keys
// (IEXTEN), so that Ctrl+V and Ctrl+O reach the program; no flow control, so Ctrl+S and Ctrl+Q
// reach it too and output never freezes; Enter gives 13 and Ctrl+J 10; bytes keep all eight bits.
// Output is left alone.
termios key_by_key(termios settings, bool may_suspend) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  settings.c_lflag |= ISIG;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  settings.c_cc[VINTR] = 0x03;                                  // Ctrl+C
  settings.c_cc[VQUIT] = 0x1c;                                  // Ctrl+Backslash
  settings.c_cc[VSUSP] = may_suspend ? 0x1a : _POSIX_VDISABLE;  // Ctrl+Z
#ifdef VDSUSP
  settings.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  // A read returns as soon as one byte is there; reads are made only when poll says one is.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// What the terminal driver makes of a CR and an LF on their way to standard output's terminal, by
// its output settings; the bytes go as they are where those cannot be read, and the screen then
// sends a CR with every line end, which is at worst a byte too many.
//
// The settings are read and left as they are. Turning ONLCR off while the program runs would also
// have each line end arrive once, but the setting is the terminal's: every other program writing to
// it meanwhile (this one's standard error, the other commands of a pipeline, a job in the
// background) would get stair-stepped lines; where standard input is not the terminal the program
// sets nothing on it, and a change made there from the background stops the program (SIGTTOU); and
// SIGKILL, which no handler sees, would leave the terminal without it. Settings only read leave
// nothing to put back, however the program ends.
DriverOutput driver_output() {
  termios settings{};
  if (::tcgetattr(STDOUT_FILENO, &settings) != 0 || (settings.c_oflag & OPOST) == 0) return {};
  return {.line_feed_returns = (settings.c_oflag & ONLCR) != 0,
          .carriage_return_kept = (settings.c_oflag & (OCRNL | ONOCR)) == 0};
}

// When the terminal does not tell its size, or says 0 (it does not know it yet).
constexpr Coord fallback_size{80, 24};
Coord terminal_size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return fallback_size;
  return {std::min<int>(size.ws_col, largest_screen.column),
          std::min<int>(size.ws_row, largest_screen.row)};
}

// Whether the terminal can move the cursor: TERM names a terminal, and not the dumb one, which
// prints plain text only (the shell buffer of an editor, some consoles of build machines).
bool terminal_moves_cursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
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

// Whether `descriptor` is open for reading. One open for writing only never has input to wait for.
bool open_for_reading(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// Sets the keyboard's settings, again after an interruption (a stop in the background ends the
// first try).
bool set_keyboard(const termios& settings) {
  for (;;) {
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

// Whatever start() did, or did not do, is undone.
Terminal::~Terminal() {
  present();
  restore_terminal(WhenFull::wait);
  signals.settings_changed = 0;
  signals.cursor_maybe_hidden = 0;
  keep_handing_back_move(std::nullopt);
  keep_screen_for_exit(nullptr, nullptr);
}

Start Terminal::start() {
  // A terminal that cannot move the cursor is left to itself: plain text out, lines in. Standard
  // input that cannot be read is read as a stream, whose read says what is wrong with it.
  const bool cursor_moves = terminal_moves_cursor();
  const bool screen = cursor_moves && ::isatty(STDOUT_FILENO) == 1;
  input_readable_ = open_for_reading(STDIN_FILENO);
  const bool input_terminal = input_readable_ && ::isatty(STDIN_FILENO) == 1;
  const bool keyboard = cursor_moves && input_terminal;
  plain_terminal_ = !cursor_moves && ::isatty(STDOUT_FILENO) == 1;
  if (!cursor_moves && input_terminal) {
    input_ = Input::edited_lines;
    // After a stop, the shell's lines stand below the question and the terminal has thrown away
    // what was typed of the answer: the question is written again when the terminal shows it.
    if (::isatty(STDOUT_FILENO) == 1) {
      asks_again_after_stop_ = true;
      sigset_t all;
      sigfillset(&all);
      handle(SIGCONT, note_continue, all);
      // Let in only while waiting for the line, so that a continue that comes before the wait
      // (a stop while the question was being written) is not missed: it ends the wait at once.
      sigset_t continuing;
      sigemptyset(&continuing);
      sigaddset(&continuing, SIGCONT);
      ::sigprocmask(SIG_BLOCK, &continuing, &waiting_mask_);
      sigdelset(&waiting_mask_, SIGCONT);
    }
  }
  if (screen || keyboard) {
    const CaughtSignals caught = catch_signals();
    waiting_mask_ = caught.waiting_mask;
    if (screen) {
      screen_ =
          make_mirrored_screen(terminal_size(), make_glyph_set(locale_is_utf8(), fits_one_cell));
      screen_->driver = driver_output();
      keep_screen_for_exit(this, [](void* terminal) { static_cast<Terminal*>(terminal)->present(); });
    }
    std::atexit(restore_at_exit);
    if (keyboard && start_keyboard(caught.may_suspend)) input_ = Input::keyboard;
  }
  Start started{.input = input_, .screen = std::nullopt, .blank_after_resize = true};
  if (screen_) started.screen = screen_info(screen_->model);
  return started;
}

bool Terminal::start_keyboard(bool may_suspend) {
  termios own{};
  if (::tcgetattr(STDIN_FILENO, &own) != 0) return false;
  signals.own_settings = own;
  signals.settings_changed = 1;  // from here on, a signal puts the settings back
  key_by_key_ = key_by_key(own, may_suspend);
  if (!set_keyboard(key_by_key_)) {
    signals.settings_changed = 0;
    return false;
  }
  decoder_ = make_key_decoder(locale_is_utf8(), own.c_cc[VERASE], own.c_cc[VEOF]);
  return true;
}

void Terminal::take_signals() {
  // The waking signals get in while the program waits; one that came while it was busy, or when
  // the wait ended for input that came with it (pselect then keeps the signal out), is let in now,
  // so that its note is acted on before anything more is shown.
  sigset_t pending;
  if (::sigpending(&pending) == 0 && (sigismember(&pending, SIGWINCH) == 1 ||
                                      sigismember(&pending, SIGCONT) == 1 ||
                                      sigismember(&pending, SIGTSTP) == 1)) {
    sigset_t busy;
    ::sigprocmask(SIG_SETMASK, &waiting_mask_, &busy);
    ::sigprocmask(SIG_SETMASK, &busy, nullptr);
  }
  const bool continued = signals.continued != 0;
  const bool resized = signals.resized != 0;
  if (!continued && !resized) return;
  signals.continued = 0;
  signals.resized = 0;
  if (continued && input_ == Input::keyboard && set_keyboard(key_by_key_))
    signals.settings_changed = 1;
  if (screen_) {
    lose_view(*screen_, terminal_size());
    // The shell may have changed them while the program was stopped.
    if (continued) screen_->driver = driver_output();
    keep_handing_back_move(std::nullopt);  // until the terminal shows the screen again
    signals.stopped_since_shown = 0;
  }
}

void Terminal::present() {
  if (!screen_ || output_error_ != 0) return;
  bring_up_to_date(*screen_);
  send_unsent();
}

void Terminal::send_unsent() {
  const bool ends_hidden = screen_->view.cursor_shown == false;
  // A signal may end the program half-way through the write.
  if (ends_hidden || screen_->unsent.find(vt::hide_cursor_bytes) != std::string::npos)
    signals.cursor_maybe_hidden = 1;
  // Before the write: a key that ends the program may come the moment the screen is seen.
  keep_handing_back_move(cursor_for_handing_back(screen_->view));
  signals.writing = 1;
  const int error = write_all(STDOUT_FILENO, screen_->unsent);
  signals.writing = 0;
  if (error != 0) {
    note_output_error(error);
    return;
  }
  signals.cursor_maybe_hidden = ends_hidden ? 1 : 0;
  screen_->unsent.clear();
}

void Terminal::note_output_error(int error) {
  if (output_error_ == 0) output_error_ = error;
}

std::optional<Transfer> Terminal::show_screen_before_waiting() {
  take_signals();
  if (!screen_) return std::nullopt;
  if (screen_->model.size != screen_->view.size) return Transfer{.stop = Stop::resized};
  present();
  if (output_error_ != 0) return Transfer{.stop = Stop::screen_failed, .error = output_error_};
  return std::nullopt;
}

MirroredScreen* Terminal::kept_screen() {
  return screen_ ? &*screen_ : nullptr;
}

void Terminal::beep() {
  if (!screen_ || output_error_ != 0) return;
  // The screen as it is first, then the bell, in one write.
  take_signals();
  if (screen_->model.size == screen_->view.size) bring_up_to_date(*screen_);
  vt::bell(screen_->unsent);
  send_unsent();
}

std::optional<ScreenInfo> Terminal::resized_screen() {
  take_signals();
  if (!screen_) return std::nullopt;
  renew_model(*screen_);
  return screen_info(screen_->model);
}

Transfer Terminal::write_stream(const char* bytes, std::size_t count) {
  if (asks_again_after_stop_) {
    const std::string_view written{bytes, count};
    const std::size_t line_end = written.rfind('\n');
    if (line_end == std::string_view::npos) {
      unfinished_line_ += written;
    } else {
      unfinished_line_.assign(written.substr(line_end + 1));
    }
  }
  // On a terminal that shows plain text, the text's CR LF line ends reach it once: where the driver
  // adds a CR to every LF, the text's own is left out. The settings are read at each such write,
  // which are few (a question, an answer's line end) and may come after a stop.
  std::string_view out{bytes, count};
  std::string single_returns;
  if (plain_terminal_ && out.find("\r\n") != std::string_view::npos &&
      driver_output().line_feed_returns) {
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] != '\r' || i + 1 == count || bytes[i + 1] != '\n') single_returns += bytes[i];
    }
    out = single_returns;
  }
  if (const int error = write_all(STDOUT_FILENO, out)) {
    note_output_error(error);
    return {.stop = Stop::failed, .error = error};
  }
  return {.count = count};
}

int Terminal::finish() {
  // A stop or a resize since the last wait: the terminal may show anything, and may have other
  // settings for line ends, which the last screen must follow too.
  take_signals();
  present();
  return output_error_;
}

std::optional<int> Terminal::quiet_time_left() const {
  return quiet_time_remaining(decoder_, std::chrono::steady_clock::now() - last_key_byte_);
}

Transfer Terminal::read_keys(KeyCode* into, int room) {
  if (input_ != Input::keyboard) return {.stop = Stop::ended};
  if (room <= 0) return {};
  for (;;) {
    if (keyboard_gone_) return *keyboard_gone_;
    const Transfer taken = take_waiting_keys(into, room);
    if (taken.count > 0 || taken.stop != Stop::none) return taken;
    // Nothing is waiting: the screen is shown, then the program sleeps until a byte comes, or a
    // signal, or the time an unfinished key may wait is up.
    if (const std::optional<Transfer> news = show_screen_before_waiting()) return *news;
    const std::optional<int> quiet = quiet_time_left();
    wait_for_input(quiet.value_or(-1));
  }
}

Transfer Terminal::take_waiting_keys(KeyCode* into, int room) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0 || input.revents == 0) {
    // Nothing more came: a key unfinished for its whole quiet time is finished as it stands (a lone
    // Esc is the Esc key; a sequence cut short gives nothing).
    if (quiet_time_left() == 0) {
      if (const std::optional<KeyCode> code = decode_quiet(decoder_)) {
        into[0] = *code;
        return {.count = 1};
      }
    }
    return {};
  }
  // One code per byte at most: bytes beyond `room` stay in the terminal for the next call.
  unsigned char bytes[512];
  const ssize_t count =
      ::read(STDIN_FILENO, bytes, std::min(static_cast<std::size_t>(room), sizeof bytes));
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  if (count <= 0) {
    // Ended, or failed: hung up (EIO) with SIGHUP ignored, or not open for reading (EBADF).
    keyboard_gone_ =
        count < 0 ? Transfer{.stop = Stop::failed, .error = errno} : Transfer{.stop = Stop::ended};
    return *keyboard_gone_;
  }
  last_key_byte_ = std::chrono::steady_clock::now();
  std::size_t taken = 0;
  for (ssize_t i = 0; i < count; ++i) {
    if (const std::optional<KeyCode> code = decode_byte(decoder_, bytes[i])) into[taken++] = *code;
  }
  return {.count = taken};
}

bool Terminal::wait_for_input(int timeout_ms) {
  if (!input_readable_) return true;  // no input ever shows: the read says why
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  // Sleeps in the kernel until a byte (or the end) comes, the time is up, or a signal. A
  // descriptor that cannot be waited on is as good as ready: the read says what is wrong with it.
  const int ready = ::pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr,
                              timeout_ms < 0 ? nullptr : &timeout, &waiting_mask_);
  return ready > 0 || (ready < 0 && errno != EINTR);
}

Transfer Terminal::read_stream(char* into, std::size_t room) {
  // With a screen, the wait for input is also a wait for resizes and stops, which the screen has
  // to follow while the input keeps it waiting.
  while (screen_) {
    if (const std::optional<Transfer> news = show_screen_before_waiting()) return *news;
    if (wait_for_input(-1)) break;
  }
  if (asks_again_after_stop_) return read_typed_lines(into, room);
  return read_some(STDIN_FILENO, into, room);
}

Transfer Terminal::read_typed_lines(char* into, std::size_t room) {
  for (;;) {
    if (signals.continued != 0) {
      signals.continued = 0;
      if (const int error = write_all(STDOUT_FILENO, unfinished_line_)) {
        note_output_error(error);
        return {.stop = Stop::screen_failed, .error = error};
      }
    }
    // A line (or the end) is there once the wait says so; a continue ends the wait first.
    if (!wait_for_input(-1)) continue;
    const Transfer read = read_some(STDIN_FILENO, into, room);
    // The terminal echoed the answer's line end: the question's line is finished.
    if (std::memchr(into, '\n', read.count) != nullptr) unfinished_line_.clear();
    return read;
  }
}

}  // namespace platform
