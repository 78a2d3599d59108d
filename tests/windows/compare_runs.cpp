// The Windows build against the POSIX one, byte for byte: every known run on pipes (the dialogue,
// its endings, the command line), the public number vectors piped through the dialogue, every byte
// above 127 in piped input, arguments beyond ASCII, arguments as long as Windows allows, and each
// way a standard stream can fail; each run by both programs on the same input, their standard
// output, standard error and status compared. Run by `make windows-test` with
//   TUPLETS_WINE                 the Wine loader
//   TUPLETS_EXE                  the Windows build
//   TUPLETS_START_WITHOUT_INPUT  start_without_input.exe (tests/windows/start_without_input.cpp),
//                                which starts the Windows build with no standard input at all
// Not one of the POSIX tests: it needs Wine and the cross-built programs.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/known_runs.h"
#include "tests/support/process.h"

namespace {

// The runs, in groups, as the summary counts them.
enum Group {
  piped,
  endings,
  command_line,
  vectors,
  high_bytes,
  non_ascii_arguments,
  long_arguments,
  faults,
  group_count
};

struct Tally {
  const char* name;
  int compared = 0;
  int identical = 0;
  int left_out = 0;  // runs that cannot be given to both builds alike
};

std::array<Tally, group_count> tallies = {{{"piped dialogue"},
                                           {"endings"},
                                           {"command line"},
                                           {"number vectors"},
                                           {"bytes above 127"},
                                           {"non-ASCII arguments"},
                                           {"long arguments"},
                                           {"faults"}}};

// A path as a Windows program finds it: Wine's drive Z: is the Linux root.
std::string windows_path(const char* linux_path) {
  std::string path = "Z:" + std::filesystem::absolute(linux_path).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool is_ascii(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    for (const char c : argument) {
      if (static_cast<unsigned char>(c) > 127) return false;
    }
  }
  return true;
}

// Whether `text` is well-formed UTF-8: the shortest form of each code point, no surrogates, none
// above U+10FFFF.
bool is_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    unsigned long code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

bool all_utf8(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!is_utf8(argument)) return false;
  }
  return true;
}

int started_again = 0;  // Windows runs made once more after Wine wrote nothing (see compare())

// --help names each system's own keys and documentation: Windows has no end-of-input key, and its
// zip holds README.txt, not a manual page. Those lines (the sentence on how the input ends and the
// line "See ...") are taken out of both; everything else of the help is compared byte for byte.
int help_runs = 0;
std::string without_platform_lines(const std::string& output) {
  if (output.rfind("Usage: tuplets\n", 0) != 0) return output;
  std::istringstream lines(output);
  std::string kept;
  bool in_input_sentence = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("and asks Another? (y/n).", 0) == 0) in_input_sentence = true;
    if (line.rfind("With arguments", 0) == 0) in_input_sentence = false;
    if (!in_input_sentence && line.rfind("See ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// One run for both builds: its input, arguments and standard streams.
struct Case {
  std::string name;
  std::vector<InputPiece> input;
  RunOptions options;  // `program` is left empty: each build's own is filled in
};

Case piped_run(std::string name, std::string input, std::vector<std::string> arguments = {}) {
  Case run{std::move(name), {InputPiece{std::move(input)}}, {}};
  run.options.arguments = std::move(arguments);
  return run;
}

// What both builds did, side by side; a difference fails the test and is counted.
void compare(Group group, const Case& run) {
  SCOPED_TRACE(run.name);
  const char* wine = std::getenv("TUPLETS_WINE");
  const char* exe = std::getenv("TUPLETS_EXE");
  ASSERT_TRUE(wine != nullptr && exe != nullptr) << "set TUPLETS_WINE and TUPLETS_EXE";

  RunOptions windows = run.options;
  std::vector<InputPiece> windows_input = run.input;
  if (run.options.input == Input::closed) {
    // Wine, started with descriptor 0 closed, opens the current directory there and hands it to
    // the program as its standard input. The launcher, started by Wine on an empty pipe, starts
    // the program with no standard input instead.
    const char* launcher = std::getenv("TUPLETS_START_WITHOUT_INPUT");
    ASSERT_NE(launcher, nullptr) << "set TUPLETS_START_WITHOUT_INPUT";
    windows.program = {wine, launcher, windows_path(exe)};
    windows.input = Input::pipe;
    windows_input.clear();
  } else {
    windows.program = {wine, exe};
  }
  // Wine reads a Linux command line in the locale's character set: in UTF-8, each argument reaches
  // the program as the characters it spells. The POSIX build takes the bytes as they are.
  if (!is_ascii(run.options.arguments)) windows.environment.push_back("LC_ALL=C.UTF-8");

  const RunResult posix = run_tuplets(run.input, run.options);
  RunResult other = run_tuplets(windows_input, windows);
  // Wine, loaded by other work, now and then fails to start a program at all, with status 1 and no
  // byte written; that run is made once more, and counted. A program that writes nothing twice is
  // compared as it is.
  if (other.output.empty() && other.errors.empty() &&
      !(posix.output.empty() && posix.errors.empty())) {
    ++started_again;
    other = run_tuplets(windows_input, windows);
  }
  const std::string posix_output = without_platform_lines(posix.output);
  const std::string other_output = without_platform_lines(other.output);
  if (posix_output != posix.output) ++help_runs;
  Tally& tally = tallies[group];
  ++tally.compared;
  EXPECT_EQ(other_output, posix_output);
  EXPECT_EQ(other.errors, posix.errors);
  EXPECT_EQ(other.exit_status, posix.exit_status);
  EXPECT_EQ(other.end_signal, posix.end_signal);
  if (other_output == posix_output && other.errors == posix.errors &&
      other.exit_status == posix.exit_status && other.end_signal == posix.end_signal)
    ++tally.identical;
}

// Known runs whose arguments are not UTF-8 are left out: Windows keeps a command line as
// characters, so bytes that spell none cannot reach a Windows program as they are.
void compare_all(Group group, const std::vector<KnownRun>& runs) {
  for (const KnownRun& known : runs) {
    if (all_utf8(known.arguments)) {
      compare(group, piped_run(known.name, known.input, known.arguments));
    } else {
      ++tallies[group].left_out;
    }
  }
}

TEST(SameBytes, PipedDialogue) {
  compare_all(piped, piped_dialogue_runs());
}

TEST(SameBytes, PipedEndings) {
  compare_all(endings, piped_ending_runs());
}

TEST(SameBytes, CommandLine) {
  compare_all(command_line, command_line_runs());
}

// Each file of vectors, its numbers one a line, through the dialogue: which of them are taken
// decides every byte of the output. Each file must give its numbers: the smallest holds 60, and
// all four, as shipped, over 10,000 (the same floor as the POSIX tests of the vectors).
TEST(SameBytes, NumberVectorsThroughTheDialogue) {
  const std::filesystem::path folder = PEER_VECTORS_DIR;
  int total = 0;
  for (const char* name : {"more-test-cases.txt", "lemire-fast-float.txt", "tencent-rapidjson.txt",
                           "freetype-2-7.txt"}) {
    std::ifstream file(folder / name);
    ASSERT_TRUE(file) << name;
    std::string input;
    int numbers = 0;
    for (std::string line; std::getline(file, line);) {
      std::istringstream fields(line);
      std::string half, single, dual, quad, text;
      fields >> half >> single >> dual >> quad >> text;
      if (text.empty()) continue;
      input += text + "\n";
      ++numbers;
    }
    EXPECT_GE(numbers, 50) << name;
    total += numbers;
    compare(vectors, piped_run(name, input + "13 4 6\nn\n"));
  }
  EXPECT_GE(total, 10000);
}

// Every byte above 127 right before each number and before the answer. Such a byte is no blank to
// the program: the C library of Windows would take some of them for one (0xA0 in code page 1252).
TEST(SameBytes, BytesAbove127BeforeEachNumberAndTheAnswer) {
  struct Place {
    const char* before_what;
    std::string before;
    std::string after;
  };
  const std::vector<Place> places = {{"the rows", "", "13 4 6\nn\n"},
                                     {"the notes", "13 ", "4 6\nn\n"},
                                     {"the ticks", "13 4 ", "6\nn\n"},
                                     {"the answer", "13 4 6\n", "n\n"}};
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    for (const Place& place : places) {
      compare(high_bytes, piped_run(std::string("byte ") + hex + " before " + place.before_what,
                                    place.before + static_cast<char>(byte) + place.after));
    }
  }
}

// Arguments with characters beyond ASCII: numbers in other scripts, blanks other than the space,
// characters outside the Basic Multilingual Plane (two UTF-16 units on Windows), in options and in
// a count of arguments that is not a multiple of three.
TEST(SameBytes, NonAsciiArguments) {
  const std::string no_break_space = "\u00A0";
  const std::string ideographic_space = "\u3000";
  const std::string em_space = "\u2003";
  const std::string next_line = "\u0085";
  const std::string emoji = "\U0001F3B5";  // two UTF-16 units
  const std::string e_acute = "\u00E9";
  const std::string omega = "\u03A9";
  const std::vector<std::vector<std::string>> argument_lists = {
      // Digits of other scripts.
      {"\uFF11\uFF13", "4", "6"},  // fullwidth
      {"13", "\uFF14", "6"},
      {"\u0661\u0663", "4", "6"},  // Arabic-Indic
      {"13", "4", "\u06F6"},       // Extended Arabic-Indic
      // Blanks other than ASCII's, inside a number and around it.
      {"1" + no_break_space + "3", "4", "6"},
      {no_break_space + "13", "4", "6"},
      {"13", "4" + no_break_space, "6"},
      {"13", "4", no_break_space + "6" + no_break_space},
      {ideographic_space + "13", "4", "6"},
      {"13", "4", "6" + em_space},
      {next_line + "13", "4", "6"},
      // Letters and symbols.
      {omega},
      {"13", omega, "6"},
      {emoji},
      {"13", "4", "6" + emoji},
      {"1" + emoji + "3", "4", "6"},
      // Options.
      {"--v" + e_acute + "rsion"},
      {"--" + emoji},
      {"--help=" + e_acute},
      {"-" + e_acute},
      {"-" + e_acute + "h"},
      // A count not a multiple of three; a mistake after a good calculation; after "--".
      {"13", "4", "6", omega},
      {"13", e_acute},
      {"13", "4", "6", "4", "3", e_acute},
      {"--", e_acute, "4", "6"},
  };
  for (const std::vector<std::string>& arguments : argument_lists) {
    std::string name = "arguments:";
    for (const std::string& argument : arguments)
      name += " [" + argument + "]";
    ASSERT_TRUE(all_utf8(arguments)) << name;
    compare(non_ascii_arguments, piped_run(name, "13 4 6\nn\n", arguments));
  }
}

// The Windows command line holds at most 32,767 characters with its terminating null, the
// program's path among them: Wine will not start a program with a longer one.
TEST(SameBytes, LongArguments) {
  const char* exe = std::getenv("TUPLETS_EXE");
  ASSERT_NE(exe, nullptr) << "set TUPLETS_EXE";
  // Wine writes the program's path in double quotes, then a blank before each argument.
  const std::size_t longest_rows =
      32766 - (windows_path(exe).size() + 3) - std::string(" 4 6").size();
  constexpr std::size_t long_argument = 32000;
  const std::string digits = std::string(long_argument - 2, '0') + "13";
  const std::string letters(long_argument, 'x');
  std::vector<std::string> triples;  // "13 4 6" over and over: about 30,000 characters
  while (triples.size() < 3 * (30000 / 7)) {
    for (const char* number : {"13", "4", "6"})
      triples.push_back(number);
  }
  std::vector<std::string> triples_then_mistake = triples;
  triples_then_mistake.insert(triples_then_mistake.end(), {"13", "4", "x"});
  std::vector<std::string> triples_then_two = triples;
  triples_then_two.insert(triples_then_two.end(), {"13", "4"});
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"the longest command line, the rows' digits filling it",
       {std::string(longest_rows - 2, '0') + "13", "4", "6"}},
      {"32,000 digits as the rows", {digits, "4", "6"}},
      {"32,000 digits as the ticks", {"13", "4", digits}},
      {"32,000 letters as the rows", {letters, "4", "6"}},
      {"32,000 letters as an option", {"--" + letters}},
      {"4,285 calculations", triples},
      {"4,285 calculations, then a mistake", triples_then_mistake},
      {"4,285 calculations, then two numbers", triples_then_two},
  };
  for (const auto& [name, arguments] : cases)
    compare(long_arguments, piped_run(name, "13 4 6\nn\n", arguments));
}

// Each way a standard stream fails, in the dialogue and on the command line. A long input, so
// that a program that went on after a failed write would write a lot.
TEST(SameBytes, Faults) {
  const InputPiece long_input("13 4 6\ny\n", 20000);
  struct Fault {
    const char* name;
    Input input;
    Output output;
  };
  const std::vector<Fault> fault_list = {
      {"standard input a directory", Input::directory, Output::pipe},
      {"standard input closed", Input::closed, Output::pipe},
      {"standard output /dev/full", Input::pipe, Output::full_device},
      {"standard output closed", Input::pipe, Output::closed},
      {"the reader of standard output gone", Input::pipe, Output::broken_pipe},
  };
  const std::vector<std::pair<const char*, std::vector<std::string>>> modes = {
      {"the dialogue", {}},
      {"three calculations", {"13", "4", "6", "4", "3", "6", "16", "7", "256"}},
      {"--version", {"--version"}},
  };
  for (const Fault& fault : fault_list) {
    for (const auto& [mode, arguments] : modes) {
      Case run{std::string(fault.name) + ", " + mode, {long_input}, {}};
      run.options.input = fault.input;
      run.options.output = fault.output;
      run.options.sigpipe_ignored = true;
      run.options.arguments = arguments;
      compare(faults, run);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  int compared = 0;
  int identical = 0;
  int left_out = 0;
  std::cout << "runs of both builds compared, by group:\n";
  for (const Tally& tally : tallies) {
    std::printf("  %-22s %4d compared, %4d identical\n", tally.name, tally.compared,
                tally.identical);
    compared += tally.compared;
    identical += tally.identical;
    left_out += tally.left_out;
  }
  std::cout << "compared " << compared << " runs of both builds; identical: " << identical
            << "; left out: " << left_out
            << " (arguments not UTF-8: Windows holds a command line as characters, so bytes that "
               "spell none cannot reach a Windows program unchanged)\n"
            << "of them, " << help_runs
            << " --help, compared but for its lines on the end-of-input key and the manual\n"
            << "Windows runs made once more after Wine wrote nothing at all: " << started_again
            << "\n";
  return status;
}
