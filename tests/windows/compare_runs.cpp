// The Windows build against the POSIX one, byte for byte: every known run on pipes (the dialogue,
// its endings, the command line) and the public number vectors piped through the dialogue, each
// run by both programs on the same input. Run by `make windows-test` with
//   TUPLETS_WINE      the Wine loader
//   TUPLETS_EXE       the Windows build
// Not one of the POSIX tests: it needs Wine and the cross-built program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/known_runs.h"
#include "tests/support/process.h"

namespace {

int compared = 0;
int identical = 0;
int not_comparable = 0;

std::vector<std::string> windows_program() {
  const char* wine = std::getenv("TUPLETS_WINE");
  const char* exe = std::getenv("TUPLETS_EXE");
  if (wine == nullptr || exe == nullptr) return {};
  return {wine, exe};
}

RunResult run(const std::string& input, const std::vector<std::string>& arguments,
              const std::vector<std::string>& program) {
  RunOptions options;
  options.arguments = arguments;
  options.program = program;
  return run_tuplets({InputPiece{input}}, options);
}

void compare(const std::string& name, const std::string& input,
             const std::vector<std::string>& arguments) {
  SCOPED_TRACE(name);
  const std::vector<std::string> windows = windows_program();
  ASSERT_FALSE(windows.empty()) << "set TUPLETS_WINE and TUPLETS_EXE";
  const RunResult posix = run(input, arguments, {});
  const RunResult other = run(input, arguments, windows);
  ++compared;
  EXPECT_EQ(other.output, posix.output);
  EXPECT_EQ(other.errors, posix.errors);
  EXPECT_EQ(other.exit_status, posix.exit_status);
  if (other.output == posix.output && other.errors == posix.errors &&
      other.exit_status == posix.exit_status)
    ++identical;
}

// Windows hands a program its arguments in the system's ANSI code page, not as the bytes a Linux
// shell passed to Wine: a byte above 127 reaches the two builds as different bytes.
bool plain_ascii(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    for (const char c : argument) {
      if (static_cast<unsigned char>(c) > 127) return false;
    }
  }
  return true;
}

void compare_all(const std::vector<KnownRun>& runs) {
  for (const KnownRun& known : runs) {
    if (plain_ascii(known.arguments)) {
      compare(known.name, known.input, known.arguments);
    } else {
      ++not_comparable;
    }
  }
}

TEST(SameBytes, PipedDialogue) {
  compare_all(piped_dialogue_runs());
}

TEST(SameBytes, PipedEndings) {
  compare_all(piped_ending_runs());
}

TEST(SameBytes, CommandLine) {
  compare_all(command_line_runs());
}

// Each file of vectors, its numbers one a line, through the dialogue: which of them are taken
// decides every byte of the output.
TEST(SameBytes, NumberVectorsThroughTheDialogue) {
  const std::filesystem::path folder = PEER_VECTORS_DIR;
  int files = 0;
  for (const char* name : {"more-test-cases.txt", "lemire-fast-float.txt", "tencent-rapidjson.txt",
                           "freetype-2-7.txt"}) {
    std::ifstream file(folder / name);
    ASSERT_TRUE(file) << name;
    std::string input;
    for (std::string line; std::getline(file, line);) {
      std::istringstream fields(line);
      std::string half, single, dual, quad, text;
      fields >> half >> single >> dual >> quad >> text;
      if (!text.empty()) input += text + "\n";
    }
    compare(name, input + "13 4 6\nn\n", {});
    ++files;
  }
  EXPECT_EQ(files, 4);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::cout << "compared " << compared << " runs of both builds; identical: " << identical
            << "; left out, their arguments not plain ASCII: " << not_comparable << "\n";
  return status;
}
