// The real program's command line: --help, -h and --version answer and end; every other argument
// is ignored.
#include <gtest/gtest.h>

#include <regex>
#include <string>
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

TEST(CommandLine, TheUsageNamesTheRangesAndAWorkedExample) {
  const std::string usage(usage_text());
  EXPECT_EQ(usage.rfind("Usage: tuplets [--help | -h | --version]\n", 0), 0u);
  for (const char* range : {"3 to 256", "2 to rows - 1", "1 to 256"})
    EXPECT_NE(usage.find(range), std::string::npos) << range;
  // The example is the program's own answer for 13 rows, 4 notes and 6 ticks per row.
  EXPECT_NE(usage.find("For 13 rows, 4 notes and 6 ticks per row"), std::string::npos);
  std::string example = position_line(13, 4, 6);
  example.pop_back();  // the line's last space
  EXPECT_NE(usage.find("\n  " + example + "\n"), std::string::npos) << example;
  // Fits a terminal of 80 columns.
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
}

TEST(CommandLine, VersionPrintsTheProjectVersion) {
  const RunResult result = run_tuplets(calculation_input, {}, {"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "tuplets " + std::string(tuplets_version) + "\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(std::regex_match(std::string(tuplets_version), std::regex(R"(\d+\.\d+\.\d+)")))
      << tuplets_version;
}

TEST(CommandLine, TheFirstOfHelpAndVersionDecides) {
  EXPECT_EQ(run_tuplets("", {}, {"--version", "--help"}).output, version_text());
  EXPECT_EQ(run_tuplets("", {}, {"-h", "--version"}).output, std::string(usage_text()));
  EXPECT_EQ(run_tuplets("", {}, {"words", "--help"}).output, std::string(usage_text()));
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
  const RunResult plain = run_tuplets(calculation_input);
  ASSERT_EQ(plain.exit_status, 0);
  ASSERT_NE(plain.output.find(title), std::string::npos);
  const std::vector<std::vector<std::string>> argument_lists = {
      {"words"}, {"-x"}, {"--verbose"}, {"--HELP"}, {"-help"}, {"--"}, {""}, {"13", "4", "6"}};
  for (const std::vector<std::string>& arguments : argument_lists) {
    SCOPED_TRACE(arguments.front());
    const RunResult result = run_tuplets(calculation_input, {}, arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, plain.output);
    EXPECT_EQ(result.errors, "");
  }
}

}  // namespace
