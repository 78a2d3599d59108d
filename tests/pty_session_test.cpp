// The tests' own terminal: what a program writes reaches the emulator as a terminal would take it,
// however the pseudo-terminal cuts the bytes into reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

struct SplitCharacter {
  const char* name;
  std::vector<std::string> pieces;  // each written on its own, after the test has read the last
  std::string shown;
};

const SplitCharacter split_characters[] = {
    {"TwoBytesAfterTheLead", {"a\xE2", "\x86\x90z"}, "a\xE2\x86\x90z"},
    {"OneByteAfterTheLead", {"a\xE2\x86", "\x90z"}, "a\xE2\x86\x90z"},
    {"EachByteOnItsOwn", {"a\xE2", "\x86", "\x90z"}, "a\xE2\x86\x90z"},
    {"TwoByteCharacter", {"a\xC3", "\xA9z"}, "a\xC3\xA9z"},
};

void PrintTo(const SplitCharacter& split, std::ostream* out) {
  *out << split.name;
}

class Emulator : public testing::TestWithParam<SplitCharacter> {};

TEST_P(Emulator, ShowsACharacterThatArrivesInPiecesWhole) {
  const SplitCharacter& split = GetParam();
  const auto session = PtySession::run_function(
      [&](ChildLink& link) {
        for (const std::string& piece : split.pieces) {
          link.wait_for_go();
          if (::write(STDOUT_FILENO, piece.data(), piece.size()) !=
              static_cast<ssize_t>(piece.size()))
            return 1;
        }
        return 0;
      },
      PtyOptions::sized(20, 2));
  std::size_t written = 0;
  for (const std::string& piece : split.pieces) {
    session->go();
    written += piece.size();
    ASSERT_TRUE(session->wait_until([&] { return session->received().size() >= written; }));
  }
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->row_text(0), split.shown + std::string(17, ' '));
}

INSTANTIATE_TEST_SUITE_P(Pieces, Emulator, testing::ValuesIn(split_characters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
