// The settings of a terminal: a user's own, the ones a session's terminal has, and the comparison
// that tells they came back.
#pragma once

#include <termios.h>

#include "tests/support/pty_session.h"

// Settings a terminal might have before the program starts: the system's defaults, with a few
// marks of a user's own (another erase key, a tab expansion, a longer VTIME) that must all survive.
termios users_settings();
void expect_same_settings(const termios& after, const termios& before);

// The settings the session's terminal has now, read on its master side.
termios settings_of(const PtySession& session);
// Whether the terminal hands over every key as it comes, unechoed, as the program has it while
// it runs.
bool key_by_key(const termios& settings);
