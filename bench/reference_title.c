/* The least a terminal program can do to start: clear the screen and write one line. The start-up
   benchmark measures the calculator against it, so it is plain C that links nothing of the
   calculator's, and spells its two sequences (cursor home, erase the screen) itself. */
#include <unistd.h>

int main(void) {
  static const char screen[] = "\x1b[H\x1b[2JQUV's tuplet calculator for trackers\r\n";
  return write(STDOUT_FILENO, screen, sizeof screen - 1) == (ssize_t)(sizeof screen - 1) ? 0 : 1;
}
