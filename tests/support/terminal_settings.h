// The settings of a terminal: a user's own, the ones a session's terminal has, and the comparison
// that tells they came back.
#pragma once

#include <termios.h>

#include "tests/support/pty_session.h"

// Settings a terminal might have before the program starts: the system's defaults, with a few
// marks of a user's own (another erase key, a tab expansion, a longer VTIME) that must all survive.
termios users_settings();
void expect_same_settings(const termios& after, const termios& before);

// Output settings a terminal may have, as changes to users_settings(): the usual ones, whose
// driver sends every line feed as CR LF; raw output, which sends the bytes as they are; and rarer
// ones that change what becomes of a carriage return, or what the driver counts as one.
struct OutputSettings {
  const char* name;  // a test's name: letters only
  tcflag_t set = 0;
  tcflag_t cleared = 0;
};
extern const OutputSettings output_settings[5];
// users_settings() with `output`'s changes.
termios users_settings(const OutputSettings& output);

// The settings the session's terminal has now, read on its master side.
termios settings_of(const PtySession& session);
// Whether the terminal hands over every key as it comes, unechoed, as the program has it while
// it runs.
bool key_by_key(const termios& settings);
