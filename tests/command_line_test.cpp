// The real program's command line: --help, -h and --version answer and end; numbers in threes are
// answered with their position lines; a mistake is reported with status 2; no arguments start the
// dialogue.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "calculator/command_line.h"
#include "calculator/placement.h"
#include "calculator/version.h"
#include "tests/support/known_runs.h"
#include "tests/support/process.h"

namespace {

const std::string calculation_input = "13 4 6\nn\n";
const std::string title = "QUV's tuplet calculator for trackers";

TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
  for (const char* argument : {"--help", "-h"}) {
    SCOPED_TRACE(argument);
    // Input is there to be read, and is not: the calculator does not start.
    const RunResult result = run_tuplets(calculation_input, {}, {argument});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, std::string(usage_text()));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output.find(title), std::string::npos);
  }
}

// A screenful: at most 24 lines of at most 80 columns, the rest left to the manual page.
TEST(CommandLine, TheUsageFitsAScreenAndNamesTheRangesAndAWorkedExample) {
  const std::string usage(usage_text());
  EXPECT_EQ(usage.rfind("Usage: tuplets\n"
                        "  or:  tuplets ROWS NOTES TICKS [ROWS NOTES TICKS]...\n"
                        "  or:  tuplets -h | --help | --version\n",
                        0),
            0u);
  for (const char* range : {"3 to 256", "2 to rows - 1", "1 to 256"})
    EXPECT_NE(usage.find(range), std::string::npos) << range;
  // The example is the program's own answer for 13 rows, 4 notes and 6 ticks per row.
  std::string example = position_line(13, 4, 6);
  example.pop_back();  // the line's last space
  EXPECT_NE(usage.find("\n(tuplets 13 4 6 prints " + example + ").\n"), std::string::npos)
      << example;
  EXPECT_NE(usage.find("\nSee tuplets(1) "), std::string::npos);
  ASSERT_EQ(usage.back(), '\n');
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    ++lines;
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  EXPECT_LE(lines, 24);
}

// "X.Y.Z": three runs of digits with a point between them. (Without <regex>, which GCC 12 warns
// about under the sanitizers.)
bool is_three_part_version(std::string_view version) {
  int parts = 1;
  bool digit_before = false;
  for (const char c : version) {
    if (c >= '0' && c <= '9') {
      digit_before = true;
    } else if (c == '.' && digit_before) {
      ++parts;
      digit_before = false;
    } else {
      return false;
    }
  }
  return parts == 3 && digit_before;
}

TEST(CommandLine, VersionPrintsTheProjectVersion) {
  const RunResult result = run_tuplets(calculation_input, {}, {"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "tuplets " + std::string(tuplets_version) + "\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(is_three_part_version(tuplets_version)) << tuplets_version;
}

TEST(CommandLine, TheFirstOfHelpAndVersionDecides) {
  EXPECT_EQ(run_tuplets("", {}, {"--version", "--help"}).output, version_text());
  EXPECT_EQ(run_tuplets("", {}, {"-h", "--version"}).output, std::string(usage_text()));
  EXPECT_EQ(run_tuplets("", {}, {"words", "--help"}).output, std::string(usage_text()));
}

TEST(CommandLine, ArgumentsGiveAnswersOrAMistake) {
  for (const KnownRun& run : command_line_runs()) {
    SCOPED_TRACE(run.name);
    const RunResult result = run_tuplets(run.input, {}, run.arguments);
    EXPECT_EQ(result.output, run.output);
    EXPECT_EQ(result.errors, run.errors);
    EXPECT_EQ(result.exit_status, run.status);
  }
}

// Far more than one write's worth of answers: every line there, in order, none cut.
TEST(CommandLine, ALongTableComesWholeAndInOrder) {
  std::vector<std::string> arguments;
  std::string expected;
  for (int i = 0; i < 10'000; ++i) {
    const int rows = 3 + i % 254;
    const int notes = 2 + i % (rows - 2);
    const int ticks = 1 + i % 256;
    for (const int value : {rows, notes, ticks})
      arguments.push_back(std::to_string(value));
    expected += answer_line(rows, notes, ticks);
  }
  RunOptions options;
  options.arguments = arguments;
  const RunResult result = run_tuplets({InputPiece{""}}, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_GT(result.output.size(), std::size_t{1} << 20);
  EXPECT_TRUE(result.output == expected)
      << "the table differs; " << result.output.size() << " bytes against " << expected.size();
}

TEST(CommandLine, AnswersThatCannotBeWrittenEndWithStatusOne) {
  RunOptions options;
  options.arguments = {"13", "4", "6"};
  options.output = Output::full_device;
  const RunResult result = run_tuplets({InputPiece{""}}, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "tuplets: cannot write output: No space left on device\n");
}

}  // namespace
