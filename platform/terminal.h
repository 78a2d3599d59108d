// The platform console on a POSIX system.
//
// When standard output is a terminal, the program's screen buffer is a model the size the terminal
// had at start, and the terminal shows a window onto it. A resize changes only the window: the
// buffer keeps every cell, so shrinking and growing back shows the same screen, and the window
// moves to keep the cursor on view. The terminal is brought to show the window whenever the program
// is about to wait (for a key, for input, at exit) and before rows scroll away, by the fewest bytes
// the program can work out, in one write; rows that scroll off the top go into the terminal's own
// scroll-back. Where the terminal is larger than the buffer, the rest of it stays blank.
//
// When standard output is not a terminal there is no screen buffer: bytes go out as they are.
//
// When standard input is a terminal it is switched to key-by-key reading at start(): no line
// editing, no echo, no flow control, and every key but Ctrl+C and Ctrl+\ (which still end the
// process) reaches the program; the bytes become key codes through the key decoder. The terminal's
// own settings and a visible cursor come back on every way out: exit(), destruction, the end of the
// input, and the signals INT, QUIT, TERM and HUP, after which the process ends by that signal.
// Otherwise standard input is read as a stream of bytes.
//
// One Terminal per process: the signal handlers share one record of what to restore.
#pragma once

#include <chrono>
#include <optional>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/screen_buffer.h"
#include "platform/screen_mirror.h"

namespace platform {

class Terminal final : public Device {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Puts the terminal back as start() found it.
  ~Terminal() override;

  void start() override;
  std::optional<ScreenInfo> screen_info() override;
  bool write_cells(Coord at, std::string_view bytes, Attribute attribute) override;
  void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) override;
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    Attribute fill_attribute) override;
  bool set_cursor_position(Coord cell) override;
  std::optional<bool> cursor_visible() override;
  void set_cursor_visible(bool visible) override;
  bool set_window(Rect window) override;
  void beep() override;
  long write_stream(const char* bytes, std::size_t count) override;
  bool is_keyboard() override;
  int read_keys(KeyCode* into, int room) override;
  void wait_for_keys(int timeout_ms) override;
  long read_stream(char* into, std::size_t room) override;

  // Brings the terminal to show the model now, in one write.
  void present();

  // The screen buffer the terminal is brought to show; none when standard output is not a terminal
  // (or before start()).
  const ScreenBuffer* model() const { return screen_ ? &screen_->model : nullptr; }

 private:
  // Follows a change of the terminal's size: the window takes the new size and every row is
  // written over at the next update. False when standard output is not a screen.
  bool follow_terminal_size();
  // Switches standard input to key-by-key reading; false when it cannot be.
  bool start_keyboard();
  // Milliseconds until an unfinished key (a lone Esc so far) must be finished; none when there is
  // no such key.
  std::optional<int> quiet_time_left() const;

  bool started_ = false;
  std::optional<MirroredScreen> screen_;  // only while standard output is a terminal

  bool keyboard_ = false;       // standard input is a terminal in key-by-key mode
  bool keyboard_gone_ = false;  // it has hung up or ended
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_key_byte_{};
};

}  // namespace platform
