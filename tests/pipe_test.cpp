// The real program with standard input and standard output on pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/placement.h"
#include "tests/support/process.h"

namespace {

TEST(Piped, ExampleRunGivesExactBytes) {
  const RunResult result = run_tuplets("13\n4\n6\nn\n");
  EXPECT_EQ(result.output,
            "QUV's tuplet calculator for trackers\r\n\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n");
  EXPECT_EQ(result.exit_status, 0);
}

// How piped input can end, and what the program does then. Standard output is the same as for any
// other ending; the status tells whether the last calculation was done.
struct Ending {
  const char* name;
  std::string input;
  std::string output;  // standard output, exactly
  int exit_status;
};

const std::string title = "QUV's tuplet calculator for trackers\r\n";
const std::string another = "Another? (y/n) ";
const std::string unfinished = "tuplets: input ended before the calculation was done\n";

std::string calculation(float rows, float notes, float ticks) {
  return "\r\n" + position_line(rows, notes, ticks) + "\r\n" + another;
}

TEST(Piped, EndingsAndTheirStatus) {
  const std::string done = calculation(13, 4, 6);
  const std::vector<Ending> endings = {
      // The input ends while a number is asked for: status 1.
      {"no input at all", "", title + "\r\n", 1},
      {"after the rows", "13\n", title + "\r\n", 1},
      {"after the rows and notes", "13 4\n", title + "\r\n", 1},
      {"after values out of range", "2 3 6\n", title + "\r\n", 1},
      {"after y, in the next calculation", "13 4 6\ny\n", title + done + "\r\n\r\n", 1},
      {"after y and two numbers", "13 4 6\ny\n4 3\n", title + done + "\r\n\r\n", 1},
      // The input ends at the yes/no question, or after n: status 0.
      {"at the yes/no question", "13 4 6\n", title + done, 0},
      {"at the yes/no question, no line end", "13 4 6", title + done, 0},
      {"after an unaccepted answer", "13 4 6\nmaybe\n", title + done + "\r\n" + another, 0},
      {"answered n", "13 4 6\nn\n", title + done + "\r\n", 0},
      {"answered n, no line end", "13 4 6\nn", title + done + "\r\n", 0},
      {"answered n on the numbers' line", "13 4 6 n\n", title + done + "\r\n", 0},
      {"two calculations, then n", "13 4 6\ny\n4 3 6\nn\n",
       title + done + "\r\n" + calculation(4, 3, 6) + "\r\n", 0},
      {"two calculations, then the end", "13 4 6\ny\n4 3 6\n",
       title + done + "\r\n" + calculation(4, 3, 6), 0},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const RunResult result = run_tuplets(ending.input);
    EXPECT_EQ(result.output, ending.output);
    EXPECT_EQ(result.exit_status, ending.exit_status);
    EXPECT_EQ(result.errors, ending.exit_status == 0 ? "" : unfinished);
  }
}

}  // namespace
