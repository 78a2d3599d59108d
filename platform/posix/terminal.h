// The platform console on a POSIX system.
//
// When standard output is a terminal, the program's screen buffer is a model the size of the
// terminal, mirrored onto it: the terminal is brought to show the model whenever the program is
// about to wait (for a key, for input, at exit) and before rows scroll away, by the fewest bytes
// the program can work out, in one write. A resize is taken up by the console, which takes a new,
// blank buffer of the new size and writes it again; until then nothing is drawn on the resized
// terminal. The size is read at start, after SIGWINCH and after the process is continued, never
// otherwise, and the program hears of it only when it waits. The terminal's output settings are
// read at start and after the process is continued, and never changed: where its driver sends each
// line feed as CR LF, the screen's moves to the next row are bare line feeds, so that the terminal
// gets each CR once (see driver_output() in terminal.cpp).
//
// When standard output is not a terminal there is no screen buffer: bytes go out as they are.
//
// When standard input is a terminal it is switched to key-by-key reading at start(): no line
// editing, no echo, no flow control, and every key but Ctrl+C and Ctrl+\ (which end the process)
// and Ctrl+Z (which suspends it) reaches the program; the bytes become key codes through the key
// decoder, which honours the terminal's erase and end-of-file characters. Otherwise standard input
// is read as a stream of bytes.
//
// A terminal that cannot move the cursor (TERM unset or dumb) is neither: its output is plain bytes
// (but for the CR of a line end, left to a driver that adds it) and its input the lines it edits
// and echoes itself, in the settings it has. After a stop, the question being answered is written
// again.
//
// The terminal's own settings and a visible cursor come back on every way out: exit(), the end of
// the input, and every signal that ends the process, after which the process ends by that signal.
// A cursor inside the text (in an answer being edited) is first moved after it, so that the shell
// writes below the program's text and not over it.
// Ctrl+Z (or SIGTSTP) gives them back too and stops the process; when it is continued, the
// key-by-key settings come back and the whole screen is written again.
//
// One Terminal per process: the signal handlers share one record with it.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/buffer_device.h"
#include "platform/posix/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix/screen_mirror.h"

namespace platform {

class Terminal final : public BufferDevice<MirroredScreen> {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Puts the terminal back as start() found it.
  ~Terminal() override;

  Start start() override;
  void beep() override;
  std::optional<ScreenInfo> resized_screen() override;
  Transfer write_stream(const char* bytes, std::size_t count) override;
  Transfer read_keys(KeyCode* into, int room) override;
  Transfer read_stream(char* into, std::size_t room) override;
  int finish() override;

  // Brings the terminal to show the model now, in one write, whatever its size; nothing once a
  // write to standard output has failed.
  void present();

 private:
  MirroredScreen* kept_screen() override;
  // Acts on what the signal handlers noted: after a resize or a stop the terminal may show
  // anything and may have another size; after a stop it has the shell's settings again.
  void take_signals();
  // Sends the bytes worked out for the terminal, in one write.
  void send_unsent();
  // What a wait answers before it sleeps: the screen has another size than the model (the console
  // has yet to take it up: the old model would only be drawn to be written over at once), or it
  // cannot be written; otherwise the screen is shown and none is answered.
  std::optional<Transfer> show_screen_before_waiting();
  // Sleeps until standard input has something (or has ended), a signal comes, or `timeout_ms`
  // milliseconds have passed (-1: no limit). False when it returned for a signal or the time.
  bool wait_for_input(int timeout_ms);
  // Reads what key bytes are there, at most `room`, without waiting, and decodes them: the codes
  // moved, or how the keyboard went. A key left unfinished for its quiet time is finished.
  Transfer take_waiting_keys(KeyCode* into, int room);
  // Switches standard input to key-by-key reading, with the suspend key when `may_suspend`; false
  // when it cannot be.
  bool start_keyboard(bool may_suspend);
  // Milliseconds until an unfinished key must be finished: soon after a lone Esc, up to a second
  // for the rest of a sequence or a character; none when there is no such key.
  std::optional<int> quiet_time_left() const;
  // Keeps the error of the first write to standard output that failed.
  void note_output_error(int error);
  // Reads lines the terminal edits itself; after a stop, writes the unfinished line (the question)
  // again and reads on.
  Transfer read_typed_lines(char* into, std::size_t room);

  std::optional<MirroredScreen> screen_;  // only while standard output is a terminal
  sigset_t waiting_mask_{};               // the signal mask for a wait: resizes and stops let in
  int output_error_ = 0;                  // see output_error()

  Input input_ = Input::stream;  // settled at start()
  bool plain_terminal_ = false;  // standard output is a terminal that shows plain text
  bool input_readable_ = true;   // standard input is open for reading
  // Typed lines on a terminal that shows plain text: what was written since the last line end is
  // written again after a stop.
  bool asks_again_after_stop_ = false;
  std::string unfinished_line_;
  // Once the keyboard has gone: how it went (it ended, or a read of it failed).
  std::optional<Transfer> keyboard_gone_;
  termios key_by_key_{};  // the settings it is kept in
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_key_byte_{};
};

}  // namespace platform
