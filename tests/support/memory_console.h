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
  // The screen takes `size` cells, as a resized terminal does: screen_resized() says so until
  // renew_buffer() gives the buffer that size.
  void resize(Coord size) { screen_size_ = size; }
  // Make screen_info() fail (as when standard output stops being a screen).
  void fail_screen_info(bool fail) { screen_info_fails_ = fail; }
  // Make write_cells() fail.
  void fail_cell_writes(bool fail) { cell_writes_fail_ = fail; }
  // Keys that read_keys() will deliver, in order. When they run out and `then_close` is set,
  // read_keys() answers that the keyboard has gone: it ended, or its read failed with `error` (an
  // errno value) when that is not 0.
  void type_keys(const std::vector<KeyCode>& keys, bool then_close = true, int error = 0);
  // The screen takes `size` once the keys typed so far have been read, as when the terminal is
  // resized between two keys.
  void resize_after_keys(Coord size);
  // Standard input as a stream (not a keyboard) holding these bytes.
  void set_stream_input(std::string_view bytes);
  // Standard input as a terminal that edits each line itself, on which these lines are typed.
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
  void start() override;
  std::optional<ScreenInfo> screen_info() override;
  int write_cells(Coord at, std::string_view bytes, Attribute attribute) override;
  int set_window(Rect window) override;
  void beep() override;
  bool screen_resized() override;
  void renew_buffer() override;
  Transfer write_stream(const char* bytes, std::size_t count) override;
  void present() override {}
  int output_error() override;
  Input input() override;
  Transfer read_keys(KeyCode* into, int room) override;
  void wait_for_keys(int timeout_ms) override;
  Transfer read_stream(char* into, std::size_t room) override;

 private:
  MemoryConsole() = default;
  ScreenBuffer* kept_screen() override;

  bool is_screen_ = true;
  ScreenBuffer buffer_;
  Coord screen_size_;  // the size the screen has taken; the buffer's until a resize
  int beeps_ = 0;
  bool screen_info_fails_ = false;
  bool cell_writes_fail_ = false;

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
