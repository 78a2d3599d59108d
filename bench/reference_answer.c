/* The least a program can do to answer on the command line: write one line. The start-up benchmark
   measures `tuplets 13 4 6` against it. */
#include <unistd.h>

int main(void) {
  static const char line[] = "0:0 3:2 6:3 9:4\n";
  return write(STDOUT_FILENO, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
