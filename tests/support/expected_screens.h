// What a terminal must show of a screen buffer, and comparisons of the emulator's screen with it.
#pragma once

#include <string>
#include <vector>

#include "platform/screen_buffer.h"
#include "tests/support/pty_session.h"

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
