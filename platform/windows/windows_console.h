// The platform console on Windows.
//
// When standard output is a console screen buffer, the console keeps the buffer itself. What the
// program writes between two waits is gathered (cell_batch.h) and reaches the console when the
// program waits for input: one write per run of rows changed, the window and the cursor after it.
// Scrolls are the console's own, made at once. The buffer keeps what it holds when the user changes
// the window; the program hears of a new buffer or window size when it waits, and goes on writing
// in the buffer as it now is.
//
// When standard input is a console, its mode is set outright while the program runs: processed
// input, so that Ctrl+C and Ctrl+Break end the process by the system's own handling, and window
// input, so that a new buffer size wakes the program; no virtual-terminal input, no mouse input.
// The mode it had comes back at the end, and before the system ends the process for a control
// event. Key events become key codes (windows_keys.h): keypad digits typed while Alt is held enter
// a character when Alt is let go. Closing the console window queues the close key before the
// system ends the process.
//
// Standard streams that are files or pipes are plain bytes both ways: nothing translates line ends.
#pragma once

#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/cell_batch.h"
#include "platform/windows/windows_keys.h"

namespace platform {

// The console control handler the console installs: closing the window, logging off and shutting
// down queue the close key for the next read_keys() and answer handled; every other event, Ctrl+C
// and Ctrl+Break among them, is left to the system, which ends the process. Either way the input
// mode the program found is given back first.
int on_console_control(unsigned long control_type);

class WindowsConsole final : public Device {
 public:
  WindowsConsole() = default;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  // Gives back the input mode and takes the control handler away again.
  ~WindowsConsole() override;

  Start start() override;
  void write_cells(Coord at, std::string_view bytes, Attribute attribute) override;
  void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) override;
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    Attribute fill_attribute) override;
  void set_cursor(Coord cell, bool visible) override;
  void set_window(Rect window) override;
  void beep() override;
  std::optional<ScreenInfo> resized_screen() override;
  Transfer read_keys(KeyCode* into, int room) override;
  Transfer write_stream(const char* bytes, std::size_t count) override;
  Transfer read_stream(char* into, std::size_t room) override;
  int finish() override;

 private:
  // The screen as the console holds it, asked of the console itself.
  std::optional<ScreenInfo> ask_screen();
  // Writes the cells gathered since the last wait, one block a call.
  void write_gathered_cells();
  void write_blocks(const std::vector<CellBlock>& blocks);
  // Whether the blocks are one run typed at the cursor (see the definition).
  bool is_typed_run(const std::vector<CellBlock>& blocks) const;
  // Writes what was told since the last wait: the cells, then the window, then the cursor.
  void show_screen();
  // Whether the user has given the buffer or the window another size since the program last knew.
  bool screen_took_another_size();
  // Takes waiting input events into key codes, at most `room`, without waiting.
  int take_waiting_events(KeyCode* into, int room);
  // The handler of control events, at the first wait for keys, as the console's own programs do.
  void install_control_handler();

  void* input_handle_ = nullptr;
  void* output_handle_ = nullptr;
  bool screen_ = false;  // standard output is a console screen buffer
  Input input_ = Input::stream;
  int output_error_ = 0;
  std::optional<unsigned long> own_input_mode_;  // the mode the program found, given back at the end

  // The screen: what the program has told it since the last wait, and what it last showed.
  CellBatch cells_;
  std::optional<Rect> window_;  // a window to show
  Coord cursor_;
  bool cursor_visible_ = true;
  Coord shown_cursor_;
  bool shown_cursor_visible_ = true;
  unsigned long cursor_size_ = 25;  // the cursor's height in percent of a cell, kept as it was
  Attribute text_attribute_ = default_attribute;  // what the console's own writes take
  // The sizes the program last knew, to tell when the user changed them.
  Coord buffer_size_;
  Coord window_size_;

  // The keyboard.
  bool handler_installed_ = false;
  // Whether input events may be waiting: after a wait that said so, they are read without asking;
  // unknown at the start and after a read that may have left some.
  enum class Events { unknown, waiting, none };
  Events events_ = Events::unknown;
  bool resize_noted_ = false;  // a buffer-size event came: the next read says so
  bool looks_at_shape_ = false;  // the last wait was long: the screen's shape is looked at
  // Once its events can no longer be read: the failure that read_keys() answers from then on.
  std::optional<Transfer> keyboard_gone_;
  KeypadComposition composition_;
  void* tone_ = nullptr;  // the thread that sounds the bell, while it may still sound
};

}  // namespace platform
