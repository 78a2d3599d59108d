/*
 * MemoryConsole plays the platform device for the console layer entirely in memory: scripted keys
 * and resizes wait in a queue, stream input is a string with a read position, and stream output is
 * appended to a string. Every read first asks screen_news(), so a pending resize or a showing
 * failure is answered before any input is delivered. The console layer then calls
 * resized_screen(), which clears the news by rebuilding or keeping the buffer. The kind of input
 * is fixed before start(); finish() reports the first output error, else any showing error.
 */
#include "tests/support/memory_console.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

MemoryConsole::MemoryConsole(Coord size, Rect window)
    : buffer_(make_screen_buffer(size, window)), screen_size_(buffer_.size) {}

// The window covers the whole buffer: a size of 80 x 24 gives the window {0, 0, 79, 23}.
MemoryConsole::MemoryConsole(Coord size)
    : MemoryConsole(size, {0, 0, size.column - 1, size.row - 1}) {}

MemoryConsole MemoryConsole::stream_only() {
  MemoryConsole console;
  // With is_screen_ false, start() gives no screen, kept_screen() gives null and screen_news()
  // never has news.
  console.is_screen_ = false;
  return console;
}

void MemoryConsole::take_input(Input input) {
  // What standard input is, the console learns once, at the start.
  if (started_ && input != input_) std::abort();
  input_ = input;
}

void MemoryConsole::type_keys(const std::vector<KeyCode>& keys, bool then_close, int error) {
  take_input(Input::keyboard);
  for (const KeyCode key : keys)
    keys_.push_back({key, std::nullopt});
  keyboard_closes_ = then_close;
  keyboard_error_ = error;
}

void MemoryConsole::resize_after_keys(Coord size) {
  // The key is unused here: read_keys() treats any entry with a size as a resize.
  keys_.push_back({0, size});
}

void MemoryConsole::type_lines(std::string_view lines) {
  take_input(Input::edited_lines);
  stream_input_ = lines;
  stream_input_next_ = 0;
}

void MemoryConsole::set_stream_input(std::string_view bytes) {
  take_input(Input::stream);
  stream_input_ = bytes;
  stream_input_next_ = 0;
}

Start MemoryConsole::start() {
  started_ = true;
  // The buffer is blanked after a resize unless keep_buffer_at_resize() was called.
  Start start{.input = input_, .screen = std::nullopt, .blank_after_resize = !keeps_buffer_};
  if (is_screen_) start.screen = screen_info(buffer_);
  return start;
}

ScreenBuffer* MemoryConsole::kept_screen() {
  return is_screen_ ? &buffer_ : nullptr;
}

std::string MemoryConsole::row_text(int row) const {
  std::string text;
  for (const Cell& cell : buffer_.rows[static_cast<std::size_t>(row)].cells)
    text.push_back(static_cast<char>(cell.byte));
  return text;
}

void MemoryConsole::set_window(Rect window) {
  if (is_screen_) platform::set_window(buffer_, window);
}

void MemoryConsole::beep() {
  ++beeps_;
}

void MemoryConsole::change_window(Rect window) {
  platform::set_window(buffer_, window);
  window_changed_ = true;
}

std::optional<Transfer> MemoryConsole::screen_news() const {
  if (!is_screen_) return std::nullopt;
  // A showing failure is reported before a resize, and on every read, since nothing clears it.
  if (showing_error_ != 0) return Transfer{.stop = Stop::screen_failed, .error = showing_error_};
  if (screen_size_ != buffer_.size || window_changed_) return Transfer{.stop = Stop::resized};
  return std::nullopt;
}

std::optional<ScreenInfo> MemoryConsole::resized_screen() {
  window_changed_ = false;
  // Once lost, the screen stays lost: later reads get no screen news, and finish() reports only
  // output errors.
  if (!is_screen_ || screen_lost_at_resize_) {
    is_screen_ = false;
    return std::nullopt;
  }
  if (keeps_buffer_) return screen_info(buffer_);
  // The new buffer takes screen_size_, so screen_news() stops reporting a resize; the attribute is
  // carried over into the blank buffer.
  const Attribute attribute = buffer_.attribute;
  buffer_ = make_screen_buffer(screen_size_);
  buffer_.attribute = attribute;
  return screen_info(buffer_);
}

Transfer MemoryConsole::write_stream(const char* bytes, std::size_t count) {
  ++stream_writes_;
  if (stream_write_limit_ > 0) count = std::min(count, stream_write_limit_);
  if (stream_write_error_ != 0) {
    if (stream_write_room_ == 0) {
      if (first_output_error_ == 0) first_output_error_ = stream_write_error_;
      return {.stop = Stop::failed, .error = stream_write_error_};
    }
    // For example, with 6 bytes of room left a write of 10 takes 6; the next write finds no room
    // and fails, and the first such error is kept for finish().
    count = std::min(count, stream_write_room_);
    stream_write_room_ -= count;
  }
  stream_output_.append(bytes, count);
  return {.count = count};
}

int MemoryConsole::finish() {
  if (first_output_error_ != 0) return first_output_error_;
  return is_screen_ ? showing_error_ : 0;
}

Transfer MemoryConsole::read_keys(KeyCode* into, int room) {
  if (input_ != Input::keyboard) return {.stop = Stop::ended};
  if (const std::optional<Transfer> news = screen_news()) return *news;
  if (keys_.empty()) {
    // A keyboard that stays open with no key to come would keep the program waiting for ever.
    if (!keyboard_closes_) std::abort();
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
      // A resize is only reached with nothing taken yet, so no key is lost by returning here.
      return {.stop = Stop::resized};
    }
    into[taken++] = next.key;
  }
  return {.count = taken};
}

Transfer MemoryConsole::read_stream(char* into, std::size_t room) {
  // A read answered by screen news is not counted in stream_reads().
  if (const std::optional<Transfer> news = screen_news()) return *news;
  ++stream_reads_;
  if (stream_read_limit_ > 0) room = std::min(room, stream_read_limit_);
  // With 10 bytes held, 8 already read and room 5, this takes 2; the next read finds 0 and answers
  // the end, or the error when one was set.
  const std::size_t count = std::min(room, stream_input_.size() - stream_input_next_);
  if (count == 0 && stream_input_error_ != 0)
    return {.stop = Stop::failed, .error = stream_input_error_};
  if (count == 0) return {.stop = Stop::ended};
  stream_input_.copy(into, count, stream_input_next_);
  stream_input_next_ += count;
  return {.count = count};
}

}  // namespace platform
