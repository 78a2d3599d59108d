// What a terminal must show of a screen buffer, and ways to run Device operations on a real
// Terminal in a child on a pseudo-terminal next to the same operations in memory.
#pragma once

#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_console.h"
#include "platform/screen_buffer.h"
#include "tests/support/pty_session.h"

using Operations = std::function<void(platform::Device&)>;

inline constexpr platform::Attribute grey = platform::default_attribute;

const char* locale_name(bool unicode);
std::string padded(std::string text, int width);

// What a cell holding `byte` must look like on the terminal.
std::string shown(unsigned char byte, bool unicode);
std::string shown_row(const std::string& bytes, bool unicode);

// The rows a terminal of `terminal` cells shows of `buffer`: its window from the top-left corner,
// blank beyond it. The terminal is the buffer's size when none is given.
std::vector<std::string> shown_rows(const platform::ScreenBuffer& buffer, bool unicode,
                                    platform::Coord terminal = {});
// The same, with the cursor where the terminal shows it.
ScreenShot shot_of(const platform::ScreenBuffer& buffer, bool unicode,
                   platform::Coord terminal = {});

// Compares the emulator's screen and cursor with the buffer's window (a hidden cursor may be
// anywhere).
void expect_same_screen(const PtySession& session, const platform::ScreenBuffer& buffer,
                        bool unicode);
void expect_same_shot(const ScreenShot& seen, const ScreenShot& expected);

// Runs the stages on a Terminal in a child on a terminal of `size`; after each stage the terminal
// is brought up to date and the child reports, and at the end it stays until released (or killed
// with the session), so that nothing else reaches the screen.
std::unique_ptr<PtySession> run_on_terminal(platform::Coord size, bool unicode,
                                            const std::vector<Operations>& stages);
// The same stages on a MemoryConsole.
platform::MemoryConsole run_in_memory(platform::Coord size, const std::vector<Operations>& stages);

// Every row of the screen filled with its own text: "r0 ....".
void label_rows(platform::Device& device);

// --- The real program.

struct Calculation {
  int rows;
  int notes;
  int ticks;
};

extern const std::string title;

// The session of fifteen lines: the keys typed, and the lines the screen then holds as the program
// wrote them (position lines end in a blank).
extern const std::string_view session_keys;
extern const std::vector<std::string> session_lines;

// The numbers of the calculations, one a line, and y to each question but the last.
std::string typed_input(const std::vector<Calculation>& calculations);
// The program's dialogue on a screen of `size` in memory, its input a stream that holds
// typed_input(calculations) and ends.
platform::MemoryConsole program_screen(platform::Coord size,
                                       const std::vector<Calculation>& calculations);
// The real program on a terminal of `size`, its input on a pipe that holds `input` and ends.
std::unique_ptr<PtySession> run_program_on(platform::Coord size, const std::string& input,
                                           const std::string& earlier_output = {});
// The real program on a terminal of `size` in a UTF-8 locale, waiting at its first question.
std::unique_ptr<PtySession> program_at_first_question(platform::Coord size);

// The keys in `typed`: every character is a key, and so is every escape sequence.
std::vector<std::string_view> keys_of(std::string_view typed);
// Types the keys one write at a time, each after the echo of the one before has begun to come in.
void type_slowly(PtySession& session, std::string_view typed);

// Rows with their trailing blanks dropped.
std::vector<std::string> trimmed(std::vector<std::string> rows);

// --- Terminal settings.

// Settings a terminal might have before the program starts: the system's defaults, with a few
// marks of a user's own (another erase key, a tab expansion, a longer VTIME) that must all survive.
termios users_settings();
void expect_same_settings(const termios& after, const termios& before);
