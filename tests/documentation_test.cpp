// The manual page and the README: the page renders without a warning and says what --help says,
// the shell examples of both give the output they show, and every worked example in them and in
// --help is the program's own answer.

// GCC 12 takes a std::function inside <regex> for uninitialized when the sanitizers are on; a false
// alarm, which would stop the build with warnings as errors.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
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

// --help is a screenful: the forms of use, the two ways in, the options and the statuses, and a
// pointer to the page for the rest. What it says, the page says too.
TEST(UsageAndManPage, SayTheSameThings) {
  if (!on_path("groff")) GTEST_SKIP() << "groff is not installed (.ci/run installs it)";
  const std::string usage(usage_text());
  const std::string page = rendered_page();
  ASSERT_NE(page.find("SYNOPSIS"), std::string::npos) << page;

  // Each part of the usage has its section in the page.
  const std::map<std::string, std::string> usage_parts =
      sections(usage, std::regex(R"(([A-Z][a-z]+(?: [a-z]+)*):(?: |$))"));
  const std::map<std::string, std::string> page_sections =
      sections(page, std::regex(R"(([A-Z][A-Z ]*[A-Z])$)"));
  const std::map<std::string, std::string> section_of_part = {
      {"Usage", "SYNOPSIS"}, {"Options", "OPTIONS"}, {"Exit status", "EXIT STATUS"}};
  std::set<std::string> parts, expected_parts;
  for (const auto& [part, text] : usage_parts)
    parts.insert(part);
  for (const auto& [part, section] : section_of_part) {
    expected_parts.insert(part);
    EXPECT_TRUE(page_sections.contains(section)) << section;
  }
  EXPECT_EQ(parts, expected_parts);
  const auto usage_part = [&](const std::string& part) {
    const auto found = usage_parts.find(part);
    return found == usage_parts.end() ? std::string() : found->second;
  };
  const auto page_section = [&](const std::string& section) {
    const auto found = page_sections.find(section);
    return found == page_sections.end() ? std::string() : found->second;
  };

  // The same forms of use: the lines up to the first empty one.
  std::set<std::string> usage_forms;
  const std::string usage_lines = usage_part("Usage");
  for (const std::string& line : lines_of(usage_lines.substr(0, usage_lines.find("\n\n")))) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex(R"( *(?:or: +)?(tuplets.*))")))
      usage_forms.insert(match[1]);
  }
  EXPECT_EQ(usage_forms.size(), 3u);
  EXPECT_EQ(usage_forms, line_starts(page_section("SYNOPSIS"), std::regex(R"( +(tuplets.*))")));

  // The same options and exit statuses; in the usage, each status in one line.
  EXPECT_EQ(
      line_starts(usage_part("Options"), std::regex(R"(  (-[^ ]*(?:, -[^ ]*)*)(?:  |$))")),
      line_starts(page_section("OPTIONS"), std::regex(R"( {7}(-[^ ]*(?:, -[^ ]*)*)(?:  |$))")));
  const std::set<std::string> statuses =
      line_starts(usage_part("Exit status"), std::regex(R"(  (\d)  )"));
  EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(statuses, line_starts(page_section("EXIT STATUS"), std::regex(R"( {7}(\d) )")));
  for (const std::string& line : lines_of(usage_part("Exit status"))) {
    if (line.empty() || line.rfind("See tuplets(1)", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(  \d  \S.*)"))) << line;
  }

  // The page's sections that the usage sends the reader to: "See tuplets(1) for the numbers, the
  // keys, resizing and piped use."
  std::smatch see;
  ASSERT_TRUE(std::regex_search(usage, see, std::regex(R"(\nSee tuplets\(1\) for (.*)\.\n$)")));
  std::string named = std::regex_replace(see[1].str(), std::regex(R"((, | and )(the )?)"), ",");
  named = std::regex_replace(named, std::regex("^the "), "");
  std::istringstream topics(named);
  int topic_count = 0;
  for (std::string topic; std::getline(topics, topic, ','); ++topic_count) {
    for (char& c : topic)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(page_sections.contains(topic)) << topic;
  }
  EXPECT_EQ(topic_count, 4);

  // Statements the two make in the same words.
  const std::string usage_text_spaced = one_spaced(usage);
  const std::string page_spaced = one_spaced(page);
  for (const char* statement : {
           "3 to 256",
           "1 to 256",
           "tuplets 13 4 6 prints 0:0 3:2 6:3 9:4",
           "ROWS NOTES TICKS",
           "Ctrl+D on an empty answer ends the input",
           "print the version and exit",
           "every argument after it is a number",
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

// A shell command as an example shows it, and what it writes: the program is the one built, found
// on the path (also where the example says build/tuplets); standard error goes with standard
// output; carriage returns and blanks at the ends of lines are left out.
struct Example {
  std::string command;
  std::string output;
};

std::string shell_output(const std::string& command) {
  const std::string folder = std::filesystem::path(TUPLETS_BINARY).parent_path().string();
  const std::string unbuilt =
      std::regex_replace(command, std::regex(R"((^|[ |;(])build/tuplets\b)"), "$1tuplets");
  const CommandResult result =
      run_shell("PATH='" + folder + "':\"$PATH\"; export PATH; exec 2>&1; " + unbuilt);
  std::string output;
  for (std::string line : lines_of(result.output)) {
    std::erase(line, '\r');
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    output += line + "\n";
  }
  return output;
}

void expect_examples_give_their_output(const std::vector<Example>& examples) {
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    EXPECT_EQ(shell_output(example.command), example.output);
  }
}

// Every "$ command" shown in the page, with the lines after it up to the next command or the end
// of the block: the program, run by the shell, writes exactly those lines.
TEST(ManPage, ShellExamplesGiveTheOutputShown) {
  const std::string source =
      file_text(std::filesystem::path(TUPLETS_SOURCE_DIR) / "doc/tuplets.1.in");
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
  EXPECT_GE(examples.size(), 9u);
  expect_examples_give_their_output(examples);
}

// The packages .ci/run installs, the README's apt-get line and the one configuring prints when the
// tests are off: the same list, so that a newcomer who follows either has what CI has.
TEST(Readme, NamesThePackagesThatCiInstalls) {
  const std::filesystem::path source = TUPLETS_SOURCE_DIR;
  auto words_of = [](const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
      words.push_back(word);
    return words;
  };
  std::vector<std::string> installed;
  const std::string script = file_text(source / ".ci/run");
  const std::regex array(R"(\bpackages\+?=\(([^)]*)\))");
  for (std::sregex_iterator it(script.begin(), script.end(), array), end; it != end; ++it) {
    for (std::string& word : words_of((*it)[1].str()))
      installed.push_back(std::move(word));
  }
  ASSERT_FALSE(installed.empty()) << "no packages=(...) in .ci/run";

  std::smatch found;
  const std::string readme = file_text(source / "README.md");
  ASSERT_TRUE(
      std::regex_search(readme, found, std::regex(R"(\n    sudo apt-get install ([^\n]*))")));
  EXPECT_EQ(words_of(found[1].str()), installed) << "README.md";
  const std::string cmake = file_text(source / "CMakeLists.txt");
  ASSERT_TRUE(
      std::regex_search(cmake, found, std::regex(R"(set\(TUPLETS_DEBIAN_PACKAGES ([^)]*)\))")));
  EXPECT_EQ(words_of(found[1].str()), installed) << "CMakeLists.txt";
}

// The same for the README: every "$ command" in a block indented by four spaces, with the lines
// after it up to the next command or the end of the block (empty lines inside it included).
TEST(Readme, ShellExamplesGiveTheOutputShown) {
  const std::string readme = file_text(std::filesystem::path(TUPLETS_SOURCE_DIR) / "README.md");
  std::vector<Example> examples;
  bool after_command = false;
  for (const std::string& line : lines_of(readme)) {
    if (line.rfind("    $ ", 0) == 0) {
      examples.push_back({line.substr(6), ""});
      after_command = true;
    } else if (after_command && (line.empty() || line.rfind("    ", 0) == 0)) {
      examples.back().output += (line.empty() ? line : line.substr(4)) + "\n";
    } else {
      after_command = false;
    }
  }
  for (Example& example : examples) {
    while (example.output.ends_with("\n\n"))
      example.output.pop_back();
  }
  EXPECT_GE(examples.size(), 6u);
  expect_examples_give_their_output(examples);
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

// Worked examples in the running text, "R rows, N notes and T ticks per row give LINE" and
// "tuplets R N T prints LINE", in the README, the usage and the manual page.
TEST(Documentation, WorkedExamplesInTheTextAreTheProgramsAnswers) {
  const std::regex worked_example(
      R"((?:(\d+) rows, (\d+) notes and (\d+) ticks?(?: per row)? give|)"
      R"(tuplets (\d+) (\d+) (\d+)`? prints) `?(0:0(?: \d+:[0-9A-F]+)*))");
  std::map<std::string, std::string> texts = {
      {"README.md", one_spaced(file_text(std::filesystem::path(TUPLETS_SOURCE_DIR) / "README.md"))},
      {"usage", one_spaced(std::string(usage_text()))}};
  if (on_path("groff")) texts["manual page"] = one_spaced(rendered_page());
  int found = 0;
  for (const auto& [name, text] : texts) {
    for (std::sregex_iterator match(text.begin(), text.end(), worked_example), end; match != end;
         ++match) {
      const int first = (*match)[1].matched ? 1 : 4;
      const float rows = std::stof((*match)[first]);
      const float notes = std::stof((*match)[first + 1]);
      const float ticks = std::stof((*match)[first + 2]);
      std::string expected = position_line(rows, notes, ticks);
      expected.pop_back();  // the line's last space
      EXPECT_EQ((*match)[7].str(), expected) << name << ": " << match->str();
      ++found;
    }
  }
  EXPECT_GE(found, on_path("groff") ? 4 : 2);
}

// --- NEWS and the Debian package's changelog.

// One release, as NEWS or the changelog tells it.
struct Release {
  std::string version;
  std::string date;                // yyyy-mm-dd
  std::vector<std::string> items;  // each on one line
  friend bool operator==(const Release&, const Release&) = default;
};

void PrintTo(const Release& release, std::ostream* out) {
  *out << release.version << " (" << release.date << ")";
  for (const std::string& item : release.items)
    *out << "\n  * " << item;
}

// The items of a release: lines that begin with "  * ", continued on lines indented by four.
void add_item_line(Release& release, const std::string& line) {
  if (line.rfind("  * ", 0) == 0) {
    release.items.push_back(line.substr(4));
  } else if (!release.items.empty() && line.rfind("    ", 0) == 0) {
    release.items.back() += " " + line.substr(4);
  }
}

// NEWS: "tuplets X.Y.Z (yyyy-mm-dd)", then the release's items.
std::vector<Release> news_releases(const std::string& text) {
  std::vector<Release> releases;
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex(R"(tuplets (\S+) \((\d{4}-\d\d-\d\d)\))"))) {
      releases.push_back({match[1], match[2], {}});
    } else if (!releases.empty()) {
      add_item_line(releases.back(), line);
    }
  }
  return releases;
}

// The Debian changelog: "tuplets (X.Y.Z) distribution; urgency=...", the items, then
// " -- maintainer  Sat, 12 Dec 2026 00:00:00 +0000", whose date must name its weekday rightly.
std::vector<Release> changelog_releases(const std::string& text) {
  constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
  std::vector<Release> releases;
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex(R"(tuplets \((\S+)\) \S+; urgency=\S+)"))) {
      releases.push_back({match[1], "", {}});
    } else if (std::regex_match(line, match,
                                std::regex(R"( -- .+  (\w{3}), (\d\d) (\w{3}) (\d{4}) .*)"))) {
      if (releases.empty()) continue;
      const auto month = std::find(months.begin(), months.end(), match[3].str());
      EXPECT_NE(month, months.end()) << line;
      if (month == months.end()) continue;
      const std::chrono::year_month_day day{
          std::chrono::year{std::stoi(match[4])},
          std::chrono::month{static_cast<unsigned>(month - months.begin() + 1)},
          std::chrono::day{static_cast<unsigned>(std::stoi(match[2]))}};
      EXPECT_EQ(weekdays[std::chrono::weekday{std::chrono::sys_days{day}}.c_encoding()],
                match[1].str())
          << line;
      char date[16];
      std::snprintf(date, sizeof date, "%s-%02d-%s", match[4].str().c_str(),
                    static_cast<int>(month - months.begin() + 1), match[2].str().c_str());
      releases.back().date = date;
    } else if (!releases.empty()) {
      add_item_line(releases.back(), line);
    }
  }
  return releases;
}

// NEWS and the package's changelog tell the same releases, newest first, with the same dates and
// the same items; the newest is the version being built.
TEST(News, TheDebianChangelogSaysTheSameReleaseByRelease) {
  const std::filesystem::path source = TUPLETS_SOURCE_DIR;
  const std::vector<Release> news = news_releases(file_text(source / "NEWS"));
  ASSERT_FALSE(news.empty());
  EXPECT_EQ(news.front().version, tuplets_version);
  for (const Release& release : news)
    EXPECT_FALSE(release.items.empty()) << release.version;
  EXPECT_EQ(changelog_releases(file_text(source / "doc/debian/changelog.in")), news);
}

}  // namespace
