// The manual page and the README: the page renders without a warning, says what --help says, its
// shell examples give the output it shows, and every worked example in either is the program's own
// answer.

// GCC 12 takes a std::function inside <regex> for uninitialized when the sanitizers are on; a false
// alarm, which would stop the build with warnings as errors.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/command_line.h"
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

struct CommandResult {
  std::string output;  // standard output and standard error together
  int status = -1;
};

CommandResult run_shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, count);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TEST(ManPage, RendersWithoutAWarning) {
  if (!on_path("groff")) GTEST_SKIP() << "groff is not installed (.ci/run installs it)";
  ASSERT_TRUE(std::filesystem::exists(TUPLETS_MAN_PAGE)) << TUPLETS_MAN_PAGE;
  // -ww: every warning; -z: no output, only the diagnostics, which go to the pipe.
  const CommandResult result =
      run_shell(std::string("groff -man -ww -z '") + TUPLETS_MAN_PAGE + "' 2>&1");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
}

// Runs of blanks and line ends as one space, so that text compares however it was filled.
std::string one_spaced(const std::string& text) {
  std::string spaced;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (spaced.empty() || spaced.back() == ' ')) continue;
    spaced += blank ? ' ' : c;
  }
  if (!spaced.empty() && spaced.back() == ' ') spaced.pop_back();
  return spaced;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// The text under each heading: a line that begins at the margin with `heading` and ends the text
// under the one before.
std::map<std::string, std::string> sections(const std::string& text, const std::regex& heading) {
  std::map<std::string, std::string> found;
  std::string* current = nullptr;
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (std::regex_search(line, match, heading, std::regex_constants::match_continuous)) {
      current = &found[match[1]];
      *current += line.substr(static_cast<std::size_t>(match.length(0))) + "\n";
    } else if (current != nullptr) {
      *current += line + "\n";
    }
  }
  return found;
}

// Every first capture of `pattern` at the start of a line of `text`.
std::set<std::string> line_starts(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (std::regex_search(line, match, pattern, std::regex_constants::match_continuous))
      found.insert(match[1]);
  }
  return found;
}

// The page as text: no hyphenation and lines long enough that no sentence is broken.
std::string rendered_page() {
  return run_shell(std::string("groff -man -Tascii -rLL=400n -rHY=0 -P-cbou '") + TUPLETS_MAN_PAGE +
                   "' 2>/dev/null")
      .output;
}

TEST(UsageAndManPage, SayTheSameThings) {
  if (!on_path("groff")) GTEST_SKIP() << "groff is not installed (.ci/run installs it)";
  const std::string usage(usage_text());
  const std::string page = rendered_page();
  ASSERT_NE(page.find("SYNOPSIS"), std::string::npos) << page;

  // Each part of the usage has its section in the page, and the page has no other, besides its
  // name and its description.
  const std::map<std::string, std::string> usage_parts =
      sections(usage, std::regex(R"(([A-Z][a-z]+(?: [a-z]+)*):(?: |$))"));
  const std::map<std::string, std::string> page_sections =
      sections(page, std::regex(R"(([A-Z][A-Z ]*[A-Z])$)"));
  const std::map<std::string, std::string> section_of_part = {
      {"Usage", "SYNOPSIS"},          {"Numbers", "NUMBERS"},         {"Keys while typing", "KEYS"},
      {"Resizing", "RESIZING"},       {"Piped use", "PIPED USE"},     {"Examples", "EXAMPLES"},
      {"Environment", "ENVIRONMENT"}, {"Exit status", "EXIT STATUS"}, {"Options", "OPTIONS"}};
  std::set<std::string> parts, expected_sections = {"NAME", "DESCRIPTION"}, found_sections;
  for (const auto& [part, section] : section_of_part)
    expected_sections.insert(section);
  for (const auto& [part, text] : usage_parts)
    parts.insert(part);
  for (const auto& [section, text] : page_sections)
    found_sections.insert(section);
  std::set<std::string> expected_parts;
  for (const auto& [part, section] : section_of_part)
    expected_parts.insert(part);
  EXPECT_EQ(parts, expected_parts);
  EXPECT_EQ(found_sections, expected_sections);
  const auto usage_part = [&](const std::string& part) {
    const auto found = usage_parts.find(part);
    return found == usage_parts.end() ? std::string() : found->second;
  };
  const auto page_section = [&](const std::string& section) {
    const auto found = page_sections.find(section);
    return found == page_sections.end() ? std::string() : found->second;
  };

  // The same forms of use.
  // The forms of use are the lines up to the first empty one.
  std::set<std::string> usage_forms;
  const std::string usage_lines = usage_part("Usage");
  for (const std::string& line : lines_of(usage_lines.substr(0, usage_lines.find("\n\n")))) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex(R"( *(?:or: +)?(tuplets.*))")))
      usage_forms.insert(match[1]);
  }
  EXPECT_EQ(usage_forms.size(), 3u);
  EXPECT_EQ(usage_forms, line_starts(page_section("SYNOPSIS"), std::regex(R"( +(tuplets.*))")));

  // The same options, exit statuses and environment variables.
  EXPECT_EQ(
      line_starts(usage_part("Options"), std::regex(R"(  (-[^ ]*(?:, -[^ ]*)*)(?:  |$))")),
      line_starts(page_section("OPTIONS"), std::regex(R"( {7}(-[^ ]*(?:, -[^ ]*)*)(?:  |$))")));
  const std::set<std::string> statuses =
      line_starts(usage_part("Exit status"), std::regex(R"(  (\d)  )"));
  EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(statuses, line_starts(page_section("EXIT STATUS"), std::regex(R"( {7}(\d) )")));
  const std::set<std::string> variables =
      line_starts(usage_part("Environment"), std::regex(R"(  ([A-Z_]+(?:, [A-Z_]+)*)  )"));
  EXPECT_EQ(variables, (std::set<std::string>{"LC_ALL, LC_CTYPE, LANG", "TERM"}));
  EXPECT_EQ(variables, line_starts(page_section("ENVIRONMENT"),
                                   std::regex(R"( {7}([A-Z_]+(?:, [A-Z_]+)*)(?: |$))")));

  // Every example command of the usage is one of the page's.
  const std::set<std::string> commands =
      line_starts(usage_part("Examples"), std::regex(R"(  (tuplets\S*(?: \S+)*))"));
  EXPECT_EQ(commands.size(), 3u);
  const std::string page_examples = page_section("EXAMPLES");
  for (const std::string& command : commands) {
    if (command == "tuplets") continue;  // the session shown at the terminal
    EXPECT_NE(page_examples.find("$ " + command + "\n"), std::string::npos) << command;
  }

  // Statements the two make in the same words.
  const std::string usage_text_spaced = one_spaced(usage);
  const std::string page_spaced = one_spaced(page);
  for (const char* statement : {
           "3 to 256",
           "1 to 256",
           "0:0 3:2 6:3 9:4",
           "ROWS NOTES TICKS",
           "nothing else is written",
           "Every argument is checked before any line is written",
           "tuplets: notes must be 2 to 12 when rows is 13 (got 13)",
           "calculation 2: rows must be 3 to 256 (got 1)",
           "of at most 67 characters",
           "12abc, 1,2, 1 2 and an empty argument are mistakes",
           "such as -3, is",
           "a negative number",
           "Options may stand anywhere among the numbers, and the first option decides.",
           "Long options may be shortened to any start of their name (--vers).",
           "every argument after it is a number",
           "Ctrl+Z suspends it",
           "brings it back with the screen drawn again",
           "the screen is laid out again at the new size",
           "as a fresh run at that size would show it",
           "An answer being typed keeps its text and the cursor's place in it.",
           "from the first of them that is set",
           "the glyphs of code page 437 and can be typed",
           "no escape sequence is sent",
           "read as a line with the terminal's own line editing and echo",
           "a mistake on the command line: an unknown option, a count of numbers that is not a "
           "multiple of three, or an argument that is not a number in its range",
           "or standard input could not be read",
           "or standard output could not be written",
       }) {
    EXPECT_NE(usage_text_spaced.find(statement), std::string::npos) << "usage: " << statement;
    // The page begins its sentences with capitals where the usage's list does not.
    std::string in_page = statement;
    if (page_spaced.find(in_page) == std::string::npos)
      in_page[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(in_page[0])));
    EXPECT_NE(page_spaced.find(in_page), std::string::npos) << "manual page: " << statement;
  }
}

// The text of a line of the page's source inside .nf/.fi, with its escapes taken out.
std::string unescaped(std::string line) {
  for (const auto& [escape, text] : std::vector<std::pair<std::string, std::string>>{
           {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\e", "\\"}}) {
    for (std::size_t at; (at = line.find(escape)) != std::string::npos;)
      line.replace(at, escape.size(), text);
  }
  return line;
}

// Every "$ command" shown in the page, with the lines after it up to the next command or the end
// of the block: the program, run by the shell, writes exactly those lines (carriage returns and
// blanks at line ends aside, standard error among them).
TEST(ManPage, ShellExamplesGiveTheOutputShown) {
  const std::string source =
      file_text(std::filesystem::path(TUPLETS_SOURCE_DIR) / "doc/tuplets.1.in");
  const std::string folder = std::filesystem::path(TUPLETS_BINARY).parent_path().string();
  struct Example {
    std::string command;
    std::string output;
  };
  std::vector<Example> examples;
  bool in_block = false;
  bool after_command = false;  // the lines are a command's output
  for (const std::string& line : lines_of(source)) {
    if (line == ".nf" || line == ".fi") {
      in_block = line == ".nf";
      after_command = false;
    } else if (in_block && line.rfind("$ ", 0) == 0) {
      examples.push_back({unescaped(line.substr(2)), ""});
      after_command = true;
    } else if (after_command) {
      examples.back().output += unescaped(line) + "\n";
    }
  }
  EXPECT_GE(examples.size(), 7u);
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    const CommandResult result =
        run_shell("PATH='" + folder + "':\"$PATH\"; export PATH; exec 2>&1; " + example.command);
    std::string output;
    for (std::string line : lines_of(result.output)) {
      std::erase(line, '\r');
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      output += line + "\n";
    }
    EXPECT_EQ(output, example.output);
  }
}

TEST(ManPage, NamesTheVersionAndEverySection) {
  const std::string page = file_text(TUPLETS_MAN_PAGE);
  EXPECT_EQ(page.rfind(".TH TUPLETS 1 ", 0), 0u);
  EXPECT_NE(page.find("\"tuplets " + std::string(tuplets_version) + "\""), std::string::npos);
  for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH NUMBERS",
                              ".SH KEYS", ".SH \"PIPED USE\"", ".SH \"EXIT STATUS\"",
                              ".SH EXAMPLES", ".SH OPTIONS", ".SH RESIZING", ".SH ENVIRONMENT"})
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
