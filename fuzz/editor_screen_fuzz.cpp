// A resize is invisible in the result. The line editor and screen output run on a mirrored screen
// (the terminal's own model and mirror, with a terminal emulator, libvterm, fed its bytes) while
// the script resizes it at random between keys, from a single cell up. Then the same keys run on a
// screen that had the final size from the start. The two must end with the same rows, the same
// rows joined to the next (what a copy of the screen takes for one line) and the same cursor. On
// the way, after every key, the emulator must show what the model holds: the rows that changed on
// either side are compared at every key, and every row after a new layout and at the end. The
// model's and the mirror's own invariants are asserted at every step.
//
// Input: the starting columns and rows (bytes 0 and 1), then a script: the byte 0xFF resizes the
// screen to the size in the next two bytes; any other byte is a key. Each resize lays out again
// every key so far, so they are kept rare. Up and Down are left out: they move by a row of the
// screen, so the same keys may mean other text at another width.
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "platform/buffer_device.h"
#include "platform/key_codes.h"
#include "tests/support/memory_console.h"
#include "platform/posix/screen_mirror.h"

namespace {

using platform::Coord;
using platform::KeyCode;
using platform::ScreenBuffer;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "editor and screen: %s\n", what);
  std::abort();
}

constexpr KeyCode editing_keys[] = {
    platform::key_enter, platform::key_backspace, platform::key_delete, platform::key_escape,
    platform::key_tab,   platform::key_left,      platform::key_right,  platform::key_home,
    platform::key_end,   platform::key_line_feed};
constexpr int editing_key_count = static_cast<int>(std::size(editing_keys));
constexpr std::uint8_t resize_mark = 0xFF;

Coord small_size(std::uint8_t columns, std::uint8_t rows) {
  return {1 + columns % 24, 1 + rows % 12};
}

KeyCode key_of(std::uint8_t byte) {
  return byte < editing_key_count ? editing_keys[byte] : 32 + (byte - editing_key_count) % 95;
}

// A step of the script: a key, or the screen taking a new size.
struct Step {
  KeyCode key = 0;
  bool resize = false;
  Coord size;
};

std::vector<Step> script_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Step> steps;
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] != resize_mark) {
      steps.push_back({key_of(data[at]), false, {}});
    } else if (at + 2 < size) {
      steps.push_back({0, true, small_size(data[at + 1], data[at + 2])});
      at += 2;
    }
  }
  return steps;
}

// A terminal emulator fed with the mirror's bytes, which notes the rows that the bytes changed.
class Emulator {
 public:
  explicit Emulator(Coord size) : terminal_(vterm_new(size.row, size.column)), damaged_(size.row) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    callbacks_.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      if (property == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(self)->cursor_visible_ = value->boolean != 0;
      return 1;
    };
    // Without a moverect callback, a scroll damages the rows it moved too.
    callbacks_.damage = [](VTermRect rect, void* self) {
      std::vector<char>& damaged = static_cast<Emulator*>(self)->damaged_;
      for (int row = std::max(rect.start_row, 0);
           row < std::min<int>(rect.end_row, static_cast<int>(damaged.size())); ++row) {
        damaged[static_cast<std::size_t>(row)] = 1;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  ~Emulator() { vterm_free(terminal_); }

  void resize(Coord size) {
    vterm_set_size(terminal_, size.row, size.column);
    damaged_.assign(static_cast<std::size_t>(size.row), 1);
  }
  // A terminal just switched on, of `size`: kept from one input to the next, the emulator is
  // only set up once.
  void start_anew(Coord size) {
    resize(size);
    vterm_screen_reset(screen_, 1);
    cursor_visible_ = true;
  }
  void feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }
  // Whether the row changed since this was last asked.
  bool take_damage(int row) {
    const bool damaged = damaged_[static_cast<std::size_t>(row)] != 0;
    damaged_[static_cast<std::size_t>(row)] = 0;
    return damaged;
  }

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
  std::vector<char> damaged_;  // per row
};

// The glyphs of a terminal that shows ASCII only, worked out once.
const platform::GlyphSet& ascii_glyphs() {
  static const platform::GlyphSet glyphs = platform::make_glyph_set(false, nullptr);
  return glyphs;
}

// The keys of the script, one at a time; none once they have run out.
class Keys {
 public:
  explicit Keys(const std::vector<Step>& steps) : steps_(steps) {}
  // The next step, or none at the end of the script.
  const Step* next() { return at_ < steps_.size() ? &steps_[at_++] : nullptr; }
  bool at_end() const { return at_ == steps_.size(); }

 private:
  const std::vector<Step>& steps_;
  std::size_t at_ = 0;
};

// The screen as the terminal keeps it: its model mirrored onto an emulator, which is checked
// against the model whenever the console asks for a key.
class MirroredDevice final : public platform::BufferDevice<platform::MirroredScreen> {
 public:
  MirroredDevice(Coord size, const std::vector<Step>& steps, Emulator& emulator)
      : screen_(platform::make_mirrored_screen(size, ascii_glyphs())),
        emulator_(emulator),
        size_(size),
        keys_(steps) {
    emulator_.start_anew(size);
  }

  const ScreenBuffer& model() const { return screen_.model; }

  platform::Start start() override {
    return {.input = platform::Input::keyboard,
            .screen = platform::screen_info(screen_.model),
            .blank_after_resize = true};
  }
  void beep() override {}
  std::optional<platform::ScreenInfo> resized_screen() override {
    platform::renew_model(screen_);
    compare_all_ = true;
    return platform::screen_info(screen_.model);
  }
  platform::Transfer write_stream(const char*, std::size_t count) override {
    return {.count = count};
  }
  int finish() override { return 0; }

  // One key at a time, each after the screen has been checked; a resize in the script is answered
  // before any key, until the console has laid the screen out again.
  platform::Transfer read_keys(KeyCode* into, int room) override {
    if (screen_.model.size != size_) return {.stop = platform::Stop::resized};
    if (room < 1) return {};
    if (keys_.at_end()) compare_all_ = true;
    show_and_compare();
    const Step* step = keys_.next();
    if (step == nullptr) return {.stop = platform::Stop::ended};
    if (step->resize) {
      size_ = step->size;
      platform::lose_view(screen_, size_);
      emulator_.resize(size_);
      return {.stop = platform::Stop::resized};
    }
    into[0] = step->key;
    return {.count = 1};
  }
  platform::Transfer read_stream(char*, std::size_t) override {
    return {.stop = platform::Stop::ended};
  }

 private:
  platform::MirroredScreen* kept_screen() override { return &screen_; }

  // The rows that changed in the model or in the emulator since the last look, or every row after a
  // new layout and at the end of the keys, must show the same.
  void show_and_compare() {
    const platform::RowSpan changed = screen_.changed;
    platform::bring_up_to_date(screen_);
    emulator_.feed(screen_.unsent);
    const ScreenBuffer& model = screen_.model;
    bool same = true;
    for (int row = 0; row < size_.row; ++row) {
      const bool damaged = emulator_.take_damage(row);
      if (!compare_all_ && !damaged && (row < changed.first || row > changed.last)) continue;
      for (int column = 0; column < size_.column; ++column) {
        const char expected = screen_.glyphs.text[platform::cell_at(model, {column, row}).byte][0];
        same = same && emulator_.shows({column, row}) == expected;
      }
    }
    compare_all_ = false;
    if (!same) print_difference();
    require(same, "the emulator shows another cell");
    screen_.unsent.clear();
    require(emulator_.cursor_visible() == model.cursor_visible,
            "the emulator shows the cursor otherwise");
    if (model.cursor_visible)
      require(emulator_.cursor() == model.cursor, "the cursor is elsewhere");
  }

  // The model's rows beside the emulator's, and the bytes of the last update.
  void print_difference() const {
    for (int row = 0; row < size_.row; ++row) {
      std::string model_row;
      std::string shown_row;
      for (int column = 0; column < size_.column; ++column) {
        model_row += screen_.glyphs.text[platform::cell_at(screen_.model, {column, row}).byte][0];
        shown_row += emulator_.shows({column, row});
      }
      std::fprintf(stderr, "|%s|  |%s|%s\n", model_row.c_str(), shown_row.c_str(),
                   model_row == shown_row ? "" : " <");
    }
    std::fprintf(stderr, "last update:");
    for (const char byte : screen_.unsent) {
      if (byte >= 32 && byte < 127) {
        std::fputc(byte, stderr);
      } else {
        std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(byte));
      }
    }
    std::fputc('\n', stderr);
  }

  platform::MirroredScreen screen_;
  Emulator& emulator_;
  Coord size_;
  Keys keys_;
  bool compare_all_ = true;  // every row at the next look, not only those that changed
};

// Questions answered with a line of their own, as the program answers them, until the keys run
// out.
void echo_answers(Console& console) {
  clear_screen(console);
  write_text(console, "Title", LineEnd::yes);
  while (const std::optional<std::string> line =
             read_line(console, "Q", QuestionSuffix::yes, LineEnd::yes))
    write_text(console, *line, LineEnd::yes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<Step> steps = script_of(data + 2, size - 2);
  static Emulator emulator({1, 1});
  MirroredDevice resized(small_size(data[0], data[1]), steps, emulator);
  Console console;
  console.device = &resized;
  echo_answers(console);
  // Without a resize, that run had the final size from the start.
  if (std::none_of(steps.begin(), steps.end(), [](const Step& step) { return step.resize; }))
    return 0;

  // The same keys on a screen that had the final size from the start.
  Coord final_size = small_size(data[0], data[1]);
  std::vector<KeyCode> keys;
  for (const Step& step : steps) {
    if (step.resize) {
      final_size = step.size;
    } else {
      keys.push_back(step.key);
    }
  }
  platform::MemoryConsole fresh(final_size);
  fresh.type_keys(keys);
  Console fresh_console;
  fresh_console.device = &fresh;
  echo_answers(fresh_console);

  const ScreenBuffer& seen = resized.model();
  const ScreenBuffer& expected = fresh.buffer();
  require(seen.size == expected.size, "the screen has another size");
  bool same = true;
  for (int row = 0; row < expected.size.row; ++row) {
    std::string seen_row;
    std::string expected_row;
    for (int column = 0; column < expected.size.column; ++column) {
      seen_row += static_cast<char>(platform::cell_at(seen, {column, row}).byte);
      expected_row += static_cast<char>(platform::cell_at(expected, {column, row}).byte);
    }
    // A row joined to the next copies as one line with it.
    const auto& seen_joins = seen.rows[static_cast<std::size_t>(row)].wraps;
    const auto& expected_joins = expected.rows[static_cast<std::size_t>(row)].wraps;
    seen_row += seen_joins ? '+' : '|';
    expected_row += expected_joins ? '+' : '|';
    if (seen_row != expected_row) {
      same = false;
      std::fprintf(stderr, "row %d resized |%s|\n       from the start |%s|\n", row,
                   seen_row.c_str(), expected_row.c_str());
    }
  }
  require(same, "a resize shows in the result: another cell");
  require(seen.cursor == expected.cursor, "a resize shows in the result: the cursor");
  require(seen.cursor_visible == expected.cursor_visible,
          "a resize shows in the result: the cursor's visibility");
  return 0;
}
