// The platform console on Windows.
//
// When standard output is a console screen buffer, the console keeps the buffer itself: cells are
// written, filled and scrolled there with the console's own calls, and the window and the cursor
// are the console's. The buffer keeps its size whatever the user does to the window, so the screen
// is never taken to be resized; the console layer follows the window where it is at each write.
//
// When standard input is a console, its key events become key codes (windows_keys.h): keypad
// digits typed while Alt is held enter a character when Alt is let go. Processed input is switched
// on at start() and left on, so that Ctrl+C and Ctrl+Break end the process by the system's own
// handling. Closing the console window queues the close key before the system ends the process.
//
// Standard streams that are files or pipes are plain bytes both ways: nothing translates line ends.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "platform/windows/windows_keys.h"

namespace platform {

// The console control handler the console installs: closing the window, logging off and shutting
// down queue the close key for the next read_keys() and answer handled; every other event, Ctrl+C
// and Ctrl+Break among them, is left to the system, which ends the process.
int on_console_control(unsigned long control_type);

class WindowsConsole final : public Device {
 public:
  WindowsConsole() = default;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  // Takes the control handler away again.
  ~WindowsConsole() override;

  void start() override;
  std::optional<ScreenInfo> screen_info() override;
  int write_cells(Coord at, std::string_view bytes, Attribute attribute) override;
  void set_row_wraps(int row, bool wraps) override;
  void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) override;
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    Attribute fill_attribute) override;
  int set_cursor_position(Coord cell) override;
  std::optional<bool> cursor_visible() override;
  void set_cursor_visible(bool visible) override;
  int set_window(Rect window) override;
  void beep() override;
  bool screen_resized() override;
  void renew_buffer() override;
  Transfer write_stream(const char* bytes, std::size_t count) override;
  // Nothing is held back: the console shows every write at once.
  void present() override {}
  int output_error() override;
  Input input() override;
  Transfer read_keys(KeyCode* into, int room) override;
  void wait_for_keys(int timeout_ms) override;
  Transfer read_stream(char* into, std::size_t room) override;

 private:
  // The handler of control events, at the first look for keys, as the console's own programs do.
  void install_control_handler();
  void* input_handle_ = nullptr;
  void* output_handle_ = nullptr;
  bool screen_ = false;  // standard output is a console screen buffer
  Input input_ = Input::stream;
  int output_error_ = 0;

  bool handler_installed_ = false;
  // Once its events can no longer be read: the failure that read_keys() answers from then on.
  std::optional<Transfer> keyboard_gone_;
  KeypadComposition composition_;
};

}  // namespace platform
