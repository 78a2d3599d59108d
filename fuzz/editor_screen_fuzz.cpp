// The line editor and screen output on the in-memory console, at random small sizes, with the
// terminal resized at random between keys. After every operation the cursor and the window lie
// inside the buffer and the window holds the cursor; the mirror keeps the same buffer; and at every
// key the mirror's bytes, fed to a terminal emulator (libvterm), show the window's cells and the
// cursor where the buffer has them.
//
// Input: the buffer's columns and rows (bytes 0 and 1), then a script: a byte from 0xF0 on resizes
// the terminal to the size in the next two bytes; any other byte is a key.
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/screen.h"
#include "platform/key_codes.h"
#include "platform/memory_console.h"
#include "platform/screen_mirror.h"

namespace {

using platform::Coord;
using platform::KeyCode;
using platform::ScreenBuffer;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "editor and screen: %s\n", what);
  std::abort();
}

bool inside(const ScreenBuffer& buffer, platform::Rect window) {
  return window.left >= 0 && window.top >= 0 && window.left <= window.right &&
         window.top <= window.bottom && window.right < buffer.size.column &&
         window.bottom < buffer.size.row;
}

constexpr KeyCode editing_keys[] = {
    platform::key_enter, platform::key_backspace, platform::key_delete, platform::key_escape,
    platform::key_tab,   platform::key_left,      platform::key_right,  platform::key_home,
    platform::key_end,   platform::key_up,        platform::key_down,   platform::key_line_feed};
constexpr int editing_key_count = static_cast<int>(std::size(editing_keys));
constexpr std::uint8_t resize_mark = 0xF0;

Coord small_size(std::uint8_t columns, std::uint8_t rows) {
  return {1 + columns % 16, 1 + rows % 10};
}

// A terminal emulator fed with the mirror's bytes.
class Emulator {
 public:
  explicit Emulator(Coord size) : terminal_(vterm_new(size.row, size.column)) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    callbacks_.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      if (property == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(self)->cursor_visible_ = value->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  ~Emulator() { vterm_free(terminal_); }

  void resize(Coord size) { vterm_set_size(terminal_, size.row, size.column); }
  void feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  // The character a cell shows, blank as a space.
  char shows(Coord cell) const {
    VTermScreenCell content{};
    vterm_screen_get_cell(screen_, VTermPos{cell.row, cell.column}, &content);
    return content.chars[0] == 0 ? ' ' : static_cast<char>(content.chars[0]);
  }
  Coord cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return {position.col, position.row};
  }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  VTerm* terminal_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// The in-memory console, with a mirror of its screen kept beside it, keys from the script and
// resizes between them.
class ScriptedConsole final : public platform::Device {
 public:
  ScriptedConsole(Coord size, const std::uint8_t* script, std::size_t length)
      : memory_(size),
        mirror_(platform::make_mirrored_screen(size, platform::make_glyph_set(false, nullptr))),
        emulator_(size),
        terminal_size_(size),
        script_(script),
        left_(length) {}

  void start() override {}
  std::optional<platform::ScreenInfo> screen_info() override {
    return checked(memory_.screen_info());
  }
  bool write_cells(Coord at, std::string_view bytes, platform::Attribute attribute) override {
    platform::mirror_write_cells(mirror_, at, bytes, attribute);
    return checked(memory_.write_cells(at, bytes, attribute));
  }
  void fill_cells(Coord start, int count, unsigned char byte,
                  platform::Attribute attribute) override {
    platform::mirror_fill_cells(mirror_, start, count, byte, attribute);
    memory_.fill_cells(start, count, byte, attribute);
    checked(0);
  }
  void scroll_cells(platform::Rect source, Coord destination, unsigned char fill_byte,
                    platform::Attribute fill_attribute) override {
    platform::mirror_scroll_cells(mirror_, source, destination, fill_byte, fill_attribute);
    memory_.scroll_cells(source, destination, fill_byte, fill_attribute);
    checked(0);
  }
  bool set_cursor_position(Coord cell) override {
    platform::set_cursor_position(mirror_.model, cell);
    return checked(memory_.set_cursor_position(cell));
  }
  std::optional<bool> cursor_visible() override { return memory_.cursor_visible(); }
  void set_cursor_visible(bool visible) override {
    mirror_.model.cursor_visible = visible;
    memory_.set_cursor_visible(visible);
  }
  bool set_window(platform::Rect window) override {
    platform::set_window(mirror_.model, window);
    return checked(memory_.set_window(window));
  }
  void beep() override {}
  long write_stream(const char*, std::size_t count) override { return static_cast<long>(count); }
  bool is_keyboard() override { return true; }

  // One key at a time, each after the screen has been checked, and after the resizes before it.
  int read_keys(KeyCode* into, int room) override {
    show_and_compare();
    while (left_ > 0 && *script_ >= resize_mark) {
      if (left_ < 3) {
        left_ = 0;
        break;
      }
      resize(small_size(script_[1], script_[2]));
      script_ += 3;
      left_ -= 3;
    }
    if (left_ == 0) return -1;
    if (room < 1) return 0;
    const std::uint8_t byte = *script_++;
    --left_;
    into[0] = byte < editing_key_count ? editing_keys[byte] : 32 + (byte - editing_key_count) % 95;
    return 1;
  }
  void wait_for_keys(int) override {}
  long read_stream(char*, std::size_t) override { return 0; }

 private:
  template <typename Result>
  Result checked(Result result) {
    const ScreenBuffer& buffer = memory_.buffer();
    require(platform::inside(buffer, buffer.cursor), "the cursor left the buffer");
    require(inside(buffer, buffer.window), "the window left the buffer");
    require(buffer.cells == mirror_.model.cells, "the mirror holds other cells");
    require(buffer.cursor == mirror_.model.cursor, "the mirror has the cursor elsewhere");
    return result;
  }

  void resize(Coord size) {
    terminal_size_ = size;
    memory_.resize_view(size);
    platform::follow_terminal_size(mirror_, size, true);
    emulator_.resize(size);
    require(memory_.window() == mirror_.model.window, "the mirror shows another window");
    const platform::Rect window = memory_.window();
    const Coord cursor = memory_.cursor();
    require(cursor.column >= window.left && cursor.column <= window.right &&
                cursor.row >= window.top && cursor.row <= window.bottom,
            "the cursor is off the window after a resize");
  }

  void show_and_compare() {
    platform::bring_up_to_date(mirror_);
    emulator_.feed(mirror_.unsent);
    mirror_.unsent.clear();
    const ScreenBuffer& buffer = memory_.buffer();
    const platform::Rect window = buffer.window;
    for (int row = 0; row < terminal_size_.row; ++row) {
      for (int column = 0; column < terminal_size_.column; ++column) {
        const Coord cell{window.left + column, window.top + row};
        char expected = ' ';
        if (cell.column <= window.right && cell.row <= window.bottom) {
          const unsigned char byte = platform::cell_at(buffer, cell).byte;
          expected = mirror_.glyphs.text[byte][0];
        }
        require(emulator_.shows({column, row}) == expected, "the emulator shows another cell");
      }
    }
    require(emulator_.cursor_visible() == buffer.cursor_visible,
            "the emulator shows the cursor otherwise");
    if (buffer.cursor_visible) {
      require(emulator_.cursor() ==
                  Coord{buffer.cursor.column - window.left, buffer.cursor.row - window.top},
              "the emulator has the cursor elsewhere");
    }
  }

  platform::MemoryConsole memory_;
  platform::MirroredScreen mirror_;
  Emulator emulator_;
  Coord terminal_size_;
  const std::uint8_t* script_;
  std::size_t left_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ScriptedConsole device(small_size(data[0], data[1]), data + 2, size - 2);
  Console console;
  console.device = &device;
  clear_screen(console);
  write_text(console, "Title", true);
  // Lines typed and written back, as the program answers a question with a line of its own.
  while (const std::optional<std::string> line = read_line(console, "Q", true, true))
    write_text(console, *line, true);
  return 0;
}
