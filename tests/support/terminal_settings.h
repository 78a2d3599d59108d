// The settings of a terminal: a user's own, and the comparison that tells they came back.
#pragma once

#include <termios.h>

// Settings a terminal might have before the program starts: the system's defaults, with a few
// marks of a user's own (another erase key, a tab expansion, a longer VTIME) that must all survive.
termios users_settings();
void expect_same_settings(const termios& after, const termios& before);
