// The platform console held in memory, for the tests: a screen buffer of any size, with a scripted
// keyboard and scripted standard streams, and switches that make its calls fail. Tests run the
// console layer on it and read back what it holds.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffer_device.h"
#include "platform/platform.h"
#include "platform/screen_buffer.h"

namespace platform {

class MemoryConsole final : public BufferDevice<ScreenBuffer> {
 public:
  // A screen buffer of `size` cells, all blank, with `window` on view, the cursor visible in the
  // top-left cell.
  MemoryConsole(Coord size, Rect window);
  // A buffer that is all window.
  explicit MemoryConsole(Coord size);
  // Standard output that is not a screen: screen_info() fails and written bytes are collected.
  static MemoryConsole stream_only();

  // --- Reading back.
  const ScreenBuffer& buffer() const { return buffer_; }
  Coord size() const { return buffer_.size; }
  Rect window() const { return buffer_.window; }
  Coord cursor() const { return buffer_.cursor; }
  bool cursor_shown() const { return buffer_.cursor_visible; }
  const Cell& cell(Coord at) const { return cell_at(buffer_, at); }
  // The bytes of one buffer row, trailing blanks included.
  std::string row_text(int row) const;
  int beeps() const { return beeps_; }
  // Bytes written to standard output as a stream, and how many times it was written to (failed
  // writes included).
  const std::string& stream_output() const { return stream_output_; }
  int stream_writes() const { return stream_writes_; }
  // How many times standard input has been read as a stream.
  int stream_reads() const { return stream_reads_; }

  // --- Arranging.
  void set_attribute(Attribute attribute) { buffer_.attribute = attribute; }
  // The screen takes `size` cells, as a resized terminal does: the next read says so, and
  // resized_screen() gives the buffer that size, blank.
  void resize(Coord size) { screen_size_ = size; }
  // A screen that keeps what it holds through a resize, as the Windows console keeps its buffer;
  // to be set before the console starts. The user then changes its window with change_window().
  void keep_buffer_at_resize() { keeps_buffer_ = true; }
  // The user shows `window` of the buffer, taller or shorter: the next read says the screen was
  // resized, and resized_screen() gives the buffer as it is, with that window.
  void change_window(Rect window);
  // A screen that cannot be seen any more after a resize: resized_screen() answers none (as when
  // standard output stops being a screen).
  void lose_screen_at_resize(bool lose) { screen_lost_at_resize_ = lose; }
  // The screen cannot be shown: every read answers Stop::screen_failed with `error` (an errno
  // value), and finish() answers it, as a terminal that has gone away does.
  void fail_showing(int error) { showing_error_ = error; }
  // What standard input is (keys, lines or a stream) is to be arranged before the console starts:
  // the console settles it at its start.
  // Keys that read_keys() will deliver, in order. When they run out, read_keys() answers that the
  // keyboard has gone: it ended, or its read failed with `error` (an errno value) when that is not
  // 0. With `then_close` unset, a read that finds none left is a mistake of the test, which fails
  // it: a real keyboard would wait for ever.
  void type_keys(const std::vector<KeyCode>& keys, bool then_close = true, int error = 0);
  // The screen takes `size` once the keys typed so far have been read, as when the terminal is
  // resized between two keys.
  void resize_after_keys(Coord size);
  // Standard input as a stream (not a keyboard) holding these bytes.
  void set_stream_input(std::string_view bytes);
  // Standard input as a terminal that shows and edits each line itself, on which these lines are
  // typed.
  void type_lines(std::string_view lines);
  // Limit how many bytes one write_stream() call takes, to exercise partial writes (0: no limit).
  void limit_stream_writes(std::size_t bytes) { stream_write_limit_ = bytes; }
  // Standard output takes `bytes` more bytes, then every write_stream() fails with `error` (an
  // errno value), as a disk that fills up does.
  void fail_stream_writes_after(std::size_t bytes, int error) {
    stream_write_room_ = bytes;
    stream_write_error_ = error;
  }
  // Once the bytes of set_stream_input() have been read, a read fails with `error` (an errno
  // value) instead of finding the end of the data, as a connection reset does.
  void fail_stream_input_at_its_end(int error) { stream_input_error_ = error; }
  // Limit how many bytes one read_stream() call delivers, as a pipe fed in small pieces does
  // (0: no limit).
  void limit_stream_reads(std::size_t bytes) { stream_read_limit_ = bytes; }

  // --- Device.
  Start start() override;
  void set_window(Rect window) override;
  void beep() override;
  std::optional<ScreenInfo> resized_screen() override;
  Transfer write_stream(const char* bytes, std::size_t count) override;
  int finish() override;
  Transfer read_keys(KeyCode* into, int room) override;
  Transfer read_stream(char* into, std::size_t room) override;

 private:
  MemoryConsole() = default;
  ScreenBuffer* kept_screen() override;
  // What a read answers before it reads, when the screen has taken another size or cannot be shown.
  std::optional<Transfer> screen_news() const;

  // Standard input becomes `input`; a test that changes it once the console has started (and
  // settled what its input is) is a mistake, which fails it.
  void take_input(Input input);

  bool started_ = false;
  bool is_screen_ = true;
  ScreenBuffer buffer_;
  Coord screen_size_;  // the size the screen has taken; the buffer's until a resize is taken
  int beeps_ = 0;
  bool screen_lost_at_resize_ = false;
  bool keeps_buffer_ = false;
  bool window_changed_ = false;
  int showing_error_ = 0;

  std::string stream_output_;
  std::size_t stream_write_limit_ = 0;
  int stream_writes_ = 0;
  std::size_t stream_write_room_ = 0;  // while stream_write_error_ is set
  int stream_write_error_ = 0;
  int first_output_error_ = 0;

  Input input_ = Input::stream;
  struct KeyOrResize {
    KeyCode key = 0;
    std::optional<Coord> resize;
  };
  std::deque<KeyOrResize> keys_;
  bool keyboard_closes_ = false;
  int keyboard_error_ = 0;

  std::string stream_input_;
  std::size_t stream_input_next_ = 0;
  std::size_t stream_read_limit_ = 0;
  int stream_input_error_ = 0;
  int stream_reads_ = 0;
};

}  // namespace platform
