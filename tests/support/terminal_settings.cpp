/*
 * Builds and checks terminal settings for tests: users_settings marks a fresh pseudo-terminal's
 * defaults, output_settings lists output-flag variants applied on top of them, and settings_of and
 * key_by_key read and judge a running session's terminal.
 */
#include "tests/support/terminal_settings.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>

termios users_settings() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  termios settings{};
  ::tcgetattr(slave, &settings);
  ::close(master);
  ::close(slave);
  settings.c_cc[VERASE] = 0x08;
  settings.c_cc[VTIME] = 3;
  settings.c_iflag |= IXANY;
  settings.c_oflag |= TAB3;
  return settings;
}

// The first entry changes nothing; each other entry sets or clears output flags on top of
// users_settings().
const OutputSettings output_settings[5] = {
    {"UsualOutput"},
    {"RawOutput", 0, OPOST},
    {"LineFeedCountedAsReturn", ONLRET, ONLCR},  // what the driver counts, not what it sends
    {"CarriageReturnAsLineFeed", OCRNL},
    {"NoCarriageReturnInColumnZero", ONOCR},
};

termios users_settings(const OutputSettings& output) {
  termios settings = users_settings();
  settings.c_oflag |= output.set;
  // Set before clear, so a flag named in both ends up cleared.
  settings.c_oflag &= ~output.cleared;
  return settings;
}

void expect_same_settings(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i)
    EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

termios settings_of(const PtySession& session) {
  termios settings{};
  // On failure the test records it and the zeroed settings are returned.
  EXPECT_EQ(::tcgetattr(session.master(), &settings), 0) << "the terminal's settings";
  return settings;
}

bool key_by_key(const termios& settings) {
  // True only when ICANON and ECHO are both off; either one left on gives false.
  return (settings.c_lflag & (ICANON | ECHO)) == 0;
}
