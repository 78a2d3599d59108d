// The screen operations of a platform console that keeps the screen buffer itself: the in-memory
// console (a ScreenBuffer) and the terminal (a MirroredScreen, whose model is the buffer). Each
// operation goes to the buffer's own function; there is no buffer when standard output is not a
// screen.
#pragma once

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/screen_buffer.h"
#include "platform/posix/screen_mirror.h"

namespace platform {

inline ScreenBuffer& model_of(ScreenBuffer& buffer) {
  return buffer;
}
inline ScreenBuffer& model_of(MirroredScreen& screen) {
  return screen.model;
}

// `Screen` is ScreenBuffer or MirroredScreen.
template <class Screen>
class BufferDevice : public Device {
 public:
  std::optional<ScreenInfo> screen_info() override {
    if (Screen* screen = kept_screen()) return platform::screen_info(model_of(*screen));
    return std::nullopt;
  }
  int write_cells(Coord at, std::string_view bytes, Attribute attribute) override {
    Screen* screen = kept_screen();
    if (screen == nullptr) return ENOTTY;
    platform::write_cells(*screen, at, bytes, attribute);
    return 0;
  }
  void set_row_wraps(int row, bool wraps) override {
    if (Screen* screen = kept_screen()) platform::set_row_wraps(*screen, row, wraps);
  }
  void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) override {
    if (Screen* screen = kept_screen())
      platform::fill_cells(*screen, start, count, byte, attribute);
  }
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    Attribute fill_attribute) override {
    if (Screen* screen = kept_screen())
      platform::scroll_cells(*screen, source, destination, fill_byte, fill_attribute);
  }
  int set_cursor_position(Coord cell) override {
    Screen* screen = kept_screen();
    if (screen == nullptr) return ENOTTY;
    return platform::set_cursor_position(model_of(*screen), cell) ? 0 : EINVAL;
  }
  std::optional<bool> cursor_visible() override {
    if (Screen* screen = kept_screen()) return model_of(*screen).cursor_visible;
    return std::nullopt;
  }
  void set_cursor_visible(bool visible) override {
    if (Screen* screen = kept_screen()) model_of(*screen).cursor_visible = visible;
  }

 protected:
  // The buffer, or none when standard output is not a screen.
  virtual Screen* kept_screen() = 0;
};

}  // namespace platform
