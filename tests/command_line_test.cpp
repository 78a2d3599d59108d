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

// The dialogue's bytes for calculation_input, as a pipe receives them.
const std::string dialogue_output =
    "QUV's tuplet calculator for trackers\r\n\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n";
// The answer to one calculation on the command line: the position line without its last blank.
std::string answer_line(float rows, float notes, float ticks) {
  std::string line = position_line(rows, notes, ticks);
  line.back() = '\n';
  return line;
}

const std::string try_help = "Try 'tuplets --help' for more information.\n";

TEST(CommandLine, ArgumentsGiveAnswersOrAMistake) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
    int status;
  };
  const std::string usage(usage_text());
  const std::vector<Case> cases = {
      // No arguments, or only the end of the options: the dialogue, reading its input.
      {{}, dialogue_output, "", 0},
      {{"--"}, dialogue_output, "", 0},
      // Good calculations: one line each, a line feed after it, nothing else.
      {{"13", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"4", "2", "6"}, "0:0 2:0\n", "", 0},
      {{"4", "3", "6", "8", "5", "6", "16", "7", "256"},
       "0:0 1:2 2:4\n0:0 1:4 3:1 4:5 6:2\n0:0 2:49 4:92 6:DB 9:25 11:6E 13:B7\n",
       "",
       0},
      {{"--", "13", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"13", "--", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},
      // Every number form, as the questions take it.
      {{"13.0", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"12.6", "3.5", "5.5"}, "0:0 3:2 6:3 9:4\n", "", 0},  // rounded: 13, 4, 6
      {{"1.3e1", "+4", "6."}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"1.3d1", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"&HD", "&O4", "&B110"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{"&hd", "&4", "0x1.8p2"}, "0:0 3:2 6:3 9:4\n", "", 0},
      {{" 13 ", "\t4", "\"6\""}, "0:0 3:2 6:3 9:4\n", "", 0},
      // The edges of each range, and rounding before the test.
      {{"3", "2", "1"}, "0:0 1:0\n", "", 0},
      {{"2.6", "1.5", "0.6"}, "0:0 1:0\n", "", 0},
      {{"256", "255", "256"}, answer_line(256, 255, 256), "", 0},
      {{"256.5", "2", "256.4"}, "0:0 128:0\n", "", 0},
      {{"2", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 2)\n", 2},
      {{"2.5", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 2.5, which rounds to 2)\n", 2},
      {{"257", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 257)\n", 2},
      {{"257.5", "2", "6"},
       "",
       "tuplets: rows must be 3 to 256 (got 257.5, which rounds to 258)\n",
       2},
      {{"&H101", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got &H101, which is 257)\n", 2},
      {{"1e10", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 1e10)\n", 2},
      {{"1e39", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 1e39)\n", 2},
      {{"0", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got 0)\n", 2},
      {{"13", "13", "6"}, "", "tuplets: notes must be 2 to 12 when rows is 13 (got 13)\n", 2},
      {{"4", "3.5", "6"},
       "",
       "tuplets: notes must be 2 to 3 when rows is 4 (got 3.5, which rounds to 4)\n",
       2},
      {{"4", "1", "6"}, "", "tuplets: notes must be 2 to 3 when rows is 4 (got 1)\n", 2},
      {{"3", "2.5", "6"}, "0:0 1:3\n", "", 0},
      {{"3", "3", "6"}, "", "tuplets: notes must be 2 to 2 when rows is 3 (got 3)\n", 2},
      {{"13", "4", "0"}, "", "tuplets: ticks per row must be 1 to 256 (got 0)\n", 2},
      {{"13", "4", "0.5"},
       "",
       "tuplets: ticks per row must be 1 to 256 (got 0.5, which rounds to 0)\n",
       2},
      {{"13", "4", "257"}, "", "tuplets: ticks per row must be 1 to 256 (got 257)\n", 2},
      // A negative number is a number, out of range, not an option.
      {{"-3", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got -3)\n", 2},
      {{"13", "-.5", "6"},
       "",
       "tuplets: notes must be 2 to 12 when rows is 13 (got -.5, which rounds to 0)\n",
       2},
      {{"--", "-3", "2", "6"}, "", "tuplets: rows must be 3 to 256 (got -3)\n", 2},
      // Arguments that are not one whole number.
      {{"abc", "4", "6"}, "", "tuplets: rows must be a number from 3 to 256 (got 'abc')\n", 2},
      {{"12abc", "4", "6"}, "", "tuplets: rows must be a number from 3 to 256 (got '12abc')\n", 2},
      {{"13", "1,2", "6"},
       "",
       "tuplets: notes must be a number from 2 to 12 when rows is 13 (got '1,2')\n",
       2},
      {{"13", "4", ""}, "", "tuplets: ticks per row must be a number from 1 to 256 (got '')\n", 2},
      {{"13", "4", "6 7"},
       "",
       "tuplets: ticks per row must be a number from 1 to 256 (got '6 7')\n",
       2},
      {{"13", "4", "inf"},
       "",
       "tuplets: ticks per row must be a number from 1 to 256 (got 'inf')\n",
       2},
      {{"13", "4", "6\n"},
       "",
       "tuplets: ticks per row must be a number from 1 to 256 (got '6\\n')\n",
       2},
      {{"-", "4", "6"}, "", "tuplets: rows must be a number from 3 to 256 (got '-')\n", 2},
      {{std::string(65, '0') + "13", "4", "6"}, "0:0 3:2 6:3 9:4\n", "", 0},  // 67: the longest
      {{std::string(66, '0') + "13", "4", "6"},
       "",
       "tuplets: rows must be a number from 3 to 256 (got '" + std::string(66, '0') +
           "13', longer than 67 characters)\n",
       2},
      {{"13", "4", "6\xc3\xa9"},
       "",
       "tuplets: ticks per row must be a number from 1 to 256 (got '6\xc3\xa9')\n",
       2},
      {{"--", "--help", "4", "6"},
       "",
       "tuplets: rows must be a number from 3 to 256 (got '--help')\n",
       2},
      // Every calculation is checked before any line is written; the first mistake is named.
      {{"4", "3", "6", "4", "3", "x", "2", "2", "2"},
       "",
       "tuplets: calculation 2: ticks per row must be a number from 1 to 256 (got 'x')\n",
       2},
      // Arguments missing from the last three.
      {{"13"}, "", "tuplets: missing notes and ticks per row after '13'\n" + try_help, 2},
      {{"13", "4"}, "", "tuplets: missing ticks per row after '13 4'\n" + try_help, 2},
      {{"13", "4", "6", "8"},
       "",
       "tuplets: missing notes and ticks per row after '8'\n" + try_help,
       2},
      {{"x", "y"}, "", "tuplets: missing ticks per row after 'x y'\n" + try_help, 2},
      // Options: unknown ones, before any number is looked at; the first option decides.
      {{"--verison"}, "", "tuplets: unrecognized option '--verison'\n" + try_help, 2},
      {{"--HELP"}, "", "tuplets: unrecognized option '--HELP'\n" + try_help, 2},
      {{"-x"}, "", "tuplets: invalid option -- 'x'\n" + try_help, 2},
      {{"-help"}, usage, "", 0},
      {{"-xh"}, "", "tuplets: invalid option -- 'x'\n" + try_help, 2},
      {{"13", "4", "6", "--bogus"}, "", "tuplets: unrecognized option '--bogus'\n" + try_help, 2},
      {{"13", "--bogus"}, "", "tuplets: unrecognized option '--bogus'\n" + try_help, 2},
      {{"--help=yes"}, "", "tuplets: option '--help' doesn't allow an argument\n" + try_help, 2},
      {{"--vers"}, version_text(), "", 0},
      {{"--he"}, usage, "", 0},
      {{"13", "4", "6", "--help"}, usage, "", 0},
  };
  for (const Case& c : cases) {
    std::string trace = "arguments:";
    for (const std::string& argument : c.arguments)
      trace += " [" + argument + "]";
    SCOPED_TRACE(trace);
    const RunResult result = run_tuplets(calculation_input, {}, c.arguments);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.exit_status, c.status);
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
