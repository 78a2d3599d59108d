#include "tests/support/memory_console.h"

#include <algorithm>
#include <cerrno>

namespace platform {

MemoryConsole::MemoryConsole(Coord size, Rect window)
    : buffer_(make_screen_buffer(size, window)), screen_size_(buffer_.size) {}

MemoryConsole::MemoryConsole(Coord size)
    : MemoryConsole(size, {0, 0, size.column - 1, size.row - 1}) {}

MemoryConsole MemoryConsole::stream_only() {
  MemoryConsole console;
  console.is_screen_ = false;
  return console;
}

void MemoryConsole::type_keys(const std::vector<KeyCode>& keys, bool then_close, int error) {
  input_ = Input::keyboard;
  for (const KeyCode key : keys)
    keys_.push_back({key, std::nullopt});
  keyboard_closes_ = then_close;
  keyboard_error_ = error;
}

void MemoryConsole::resize_after_keys(Coord size) {
  keys_.push_back({0, size});
}

void MemoryConsole::type_lines(std::string_view lines) {
  set_stream_input(lines);
  input_ = Input::typed_lines;
}

void MemoryConsole::set_stream_input(std::string_view bytes) {
  input_ = Input::stream;
  stream_input_ = bytes;
  stream_input_next_ = 0;
}

void MemoryConsole::start() {}

ScreenBuffer* MemoryConsole::kept_screen() {
  return is_screen_ ? &buffer_ : nullptr;
}

std::optional<ScreenInfo> MemoryConsole::screen_info() {
  if (screen_info_fails_) return std::nullopt;
  return BufferDevice::screen_info();
}

std::string MemoryConsole::row_text(int row) const {
  std::string text;
  for (const Cell& cell : buffer_.rows[static_cast<std::size_t>(row)].cells)
    text.push_back(static_cast<char>(cell.byte));
  return text;
}

int MemoryConsole::write_cells(Coord at, std::string_view bytes, Attribute attribute) {
  if (is_screen_ && cell_writes_fail_) return EIO;
  return BufferDevice::write_cells(at, bytes, attribute);
}

int MemoryConsole::set_window(Rect window) {
  if (!is_screen_) return ENOTTY;
  return platform::set_window(buffer_, window) ? 0 : EINVAL;
}

void MemoryConsole::beep() {
  ++beeps_;
}

bool MemoryConsole::screen_resized() {
  return is_screen_ && screen_size_ != buffer_.size;
}

void MemoryConsole::renew_buffer() {
  if (!is_screen_) return;
  const Attribute attribute = buffer_.attribute;
  buffer_ = make_screen_buffer(screen_size_);
  buffer_.attribute = attribute;
}

Transfer MemoryConsole::write_stream(const char* bytes, std::size_t count) {
  ++stream_writes_;
  if (stream_write_limit_ > 0) count = std::min(count, stream_write_limit_);
  if (stream_write_error_ != 0) {
    if (stream_write_room_ == 0) {
      if (first_output_error_ == 0) first_output_error_ = stream_write_error_;
      return {.stop = Stop::failed, .error = stream_write_error_};
    }
    count = std::min(count, stream_write_room_);
    stream_write_room_ -= count;
  }
  stream_output_.append(bytes, count);
  return {.count = count};
}

int MemoryConsole::output_error() {
  return first_output_error_;
}

Input MemoryConsole::input() {
  return input_;
}

Transfer MemoryConsole::read_keys(KeyCode* into, int room) {
  if (input_ != Input::keyboard) return {.stop = Stop::ended};
  if (keys_.empty() && keyboard_closes_) {
    if (keyboard_error_ != 0) return {.stop = Stop::failed, .error = keyboard_error_};
    return {.stop = Stop::ended};
  }
  std::size_t taken = 0;
  while (static_cast<int>(taken) < room && !keys_.empty()) {
    const KeyOrResize next = keys_.front();
    if (next.resize && taken > 0) break;  // the keys before it are read first
    keys_.pop_front();
    if (next.resize) {
      resize(*next.resize);
      break;
    }
    into[taken++] = next.key;
  }
  return {.count = taken};
}

void MemoryConsole::wait_for_keys(int) {}

Transfer MemoryConsole::read_stream(char* into, std::size_t room) {
  ++stream_reads_;
  if (stream_read_limit_ > 0) room = std::min(room, stream_read_limit_);
  const std::size_t count = std::min(room, stream_input_.size() - stream_input_next_);
  if (count == 0 && stream_input_error_ != 0)
    return {.stop = Stop::failed, .error = stream_input_error_};
  if (count == 0) return {.stop = Stop::ended};
  stream_input_.copy(into, count, stream_input_next_);
  stream_input_next_ += count;
  return {.count = count};
}

}  // namespace platform
