// The screen operations of a device that keeps the screen buffer itself: the terminal (a
// MirroredScreen, whose model is the buffer) and the in-memory console of the tests (a
// ScreenBuffer). Each operation goes to the buffer's own function; there is no buffer when standard
// output is not a screen.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "platform/screen_buffer.h"

namespace platform {

namespace buffer_device_detail {

// Unqualified calls outside the class, so that the buffer operations of `Screen`, declared in its
// own header, are found where the device is defined.
template <class Screen>
void write(Screen& screen, Coord at, std::string_view bytes, Attribute attribute) {
  write_cells(screen, at, bytes, attribute);
}
template <class Screen>
void fill(Screen& screen, Coord start, int count, unsigned char byte, Attribute attribute) {
  fill_cells(screen, start, count, byte, attribute);
}
template <class Screen>
void scroll(Screen& screen, Rect source, Coord destination, unsigned char fill_byte,
            Attribute fill_attribute) {
  scroll_cells(screen, source, destination, fill_byte, fill_attribute);
}
template <class Screen>
void wraps(Screen& screen, int row, bool row_wraps) {
  set_row_wraps(screen, row, row_wraps);
}
inline ScreenBuffer& model_of(ScreenBuffer& buffer) {
  return buffer;
}
template <class Screen>
ScreenBuffer& model_of(Screen& screen) {
  return screen.model;
}

}  // namespace buffer_device_detail

// `Screen` is ScreenBuffer, or a record with the buffer as its `model` and buffer operations of its
// own (write_cells, fill_cells, scroll_cells, set_row_wraps) that take it.
template <class Screen>
class BufferDevice : public Device {
 public:
  void write_cells(Coord at, std::string_view bytes, Attribute attribute) override {
    if (Screen* screen = kept_screen()) buffer_device_detail::write(*screen, at, bytes, attribute);
  }
  void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) override {
    if (Screen* screen = kept_screen())
      buffer_device_detail::fill(*screen, start, count, byte, attribute);
  }
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    Attribute fill_attribute) override {
    if (Screen* screen = kept_screen())
      buffer_device_detail::scroll(*screen, source, destination, fill_byte, fill_attribute);
  }
  void set_cursor(Coord cell, bool visible) override {
    if (Screen* screen = kept_screen()) {
      ScreenBuffer& model = buffer_device_detail::model_of(*screen);
      set_cursor_position(model, cell);
      model.cursor_visible = visible;
    }
  }
  void set_row_wraps(int row, bool wraps) override {
    if (Screen* screen = kept_screen()) buffer_device_detail::wraps(*screen, row, wraps);
  }

 protected:
  // The buffer, or none when standard output is not a screen.
  virtual Screen* kept_screen() = 0;
};

}  // namespace platform
