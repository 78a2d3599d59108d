// The manual page and the README: the page renders without a warning, and every worked example in
// either is the program's own answer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "calculator/placement.h"
#include "calculator/version.h"

namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

TEST(ManPage, RendersWithoutAWarning) {
  if (!on_path("groff")) GTEST_SKIP() << "groff is not installed (.ci/run installs it)";
  ASSERT_TRUE(std::filesystem::exists(TUPLETS_MAN_PAGE)) << TUPLETS_MAN_PAGE;
  // -ww: every warning; -z: no output, only the diagnostics, which go to the pipe.
  const std::string command = std::string("groff -man -ww -z '") + TUPLETS_MAN_PAGE + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string diagnostics;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    diagnostics.append(buffer, count);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(diagnostics, "");
}

TEST(ManPage, NamesTheVersionAndEverySection) {
  const std::string page = file_text(TUPLETS_MAN_PAGE);
  EXPECT_EQ(page.rfind(".TH TUPLETS 1 ", 0), 0u);
  EXPECT_NE(page.find("\"tuplets " + std::string(tuplets_version) + "\""), std::string::npos);
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH NUMBERS", ".SH KEYS",
        ".SH \"PIPED USE\"", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"})
    EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos) << section;
}

// Checks every table row "rows notes ticks line" that `pattern` finds in the file; returns how many
// it found.
int check_examples(const std::filesystem::path& path, const std::regex& pattern) {
  const std::string text = file_text(path);
  int found = 0;
  for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match) {
    const float rows = std::stof((*match)[1]);
    const float notes = std::stof((*match)[2]);
    const float ticks = std::stof((*match)[3]);
    std::string expected = position_line(rows, notes, ticks);
    expected.pop_back();  // the line's last space
    EXPECT_EQ((*match)[4].str(), expected)
        << path.filename() << ": " << rows << " rows, " << notes << " notes, " << ticks << " ticks";
    ++found;
  }
  return found;
}

TEST(Documentation, TheTablesOfTupletsAreTheProgramsAnswers) {
  const std::filesystem::path source = TUPLETS_SOURCE_DIR;
  // Man page:  "  16      7      6  0:0 2:2 4:3 ..."
  EXPECT_GE(
      check_examples(source / "doc/tuplets.1.in",
                     std::regex(R"(\n *(\d+) +(\d+) +(\d+) +(0:0(?: \d+:[0-9A-F]+)*) *(?=\n))")),
      10);
  // README:  "| 16 | 7 | 6 | `0:0 2:2 4:3 ...` |"
  EXPECT_GE(
      check_examples(source / "README.md",
                     std::regex(R"(\n\| *(\d+) *\| *(\d+) *\| *(\d+) *\| *`(0:0[^`]*)` *\|)")),
      11);
}

}  // namespace
