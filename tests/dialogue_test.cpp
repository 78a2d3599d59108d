// The dialogue on the in-memory console: what each calculation comes to, however the input and
// the output end or fail, typed at a keyboard or read from a stream.
#include "calculator/dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/support/memory_console.h"

namespace {

using Kind = Outcome::Kind;
using platform::MemoryConsole;

// What the dialogue came to, calculation after calculation, and what it wrote as a stream.
struct DialogueRun {
  std::vector<Kind> outcomes;
  int error = 0;  // of the last outcome
  std::string output;
};

DialogueRun run_dialogue(MemoryConsole& device, Console& console) {
  console.device = &device;
  show_title(console);
  DialogueRun run;
  Outcome outcome;
  do {
    outcome = run_calculation(console);
    run.outcomes.push_back(outcome.kind);
  } while (outcome.kind == Kind::another && run.outcomes.size() < 10);
  run.error = outcome.error;
  run.output = device.stream_output();
  return run;
}

DialogueRun run_dialogue(MemoryConsole& device) {
  Console console;
  return run_dialogue(device, console);
}

int keys_queued(const KeyQueue& queue) {
  return (queue.next_free - queue.oldest + KeyQueue::slots) % KeyQueue::slots;
}

std::vector<platform::KeyCode> keys(std::string_view typed) {
  return {typed.begin(), typed.end()};
}

std::vector<platform::KeyCode> operator+(std::vector<platform::KeyCode> a,
                                         const std::vector<platform::KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Standard input a stream; it ends after `input`, or fails there with `read_error`.
struct StreamEnding {
  const char* name;
  std::string input;
  int read_error;
  std::vector<Kind> outcomes;
};

void PrintTo(const StreamEnding& ending, std::ostream* out) {
  *out << ending.name;
}

const StreamEnding stream_endings[] = {
    {"AnsweredN", "13 4 6\nn\n", 0, {Kind::done}},
    {"AnsweredYThenN", "13 4 6\ny\n4 3 6\nn\n", 0, {Kind::another, Kind::done}},
    {"EndedAtTheYesNoQuestion", "13 4 6\n", 0, {Kind::done}},
    {"EndedAtANumber", "13 4\n", 0, {Kind::input_ended}},
    {"EndedAtTheRowsOfTheNextCalculation", "13 4 6\ny\n", 0, {Kind::another, Kind::input_ended}},
    {"FailedAtTheYesNoQuestion", "13 4 6\n", ECONNRESET, {Kind::input_failed}},
    {"FailedAtANumber", "13 4\n", ECONNRESET, {Kind::input_failed}},
    {"FailedAtTheFirstRead", "", EISDIR, {Kind::input_failed}},
    {"FailedInTheNextCalculation", "13 4 6\ny\n4", EIO, {Kind::another, Kind::input_failed}},
};

class DialogueOnAStream : public testing::TestWithParam<StreamEnding> {};

TEST_P(DialogueOnAStream, EndsAsTheInputDoes) {
  const StreamEnding& ending = GetParam();
  MemoryConsole device = MemoryConsole::stream_only();
  device.set_stream_input(ending.input);
  device.fail_stream_input_at_its_end(ending.read_error);
  const DialogueRun run = run_dialogue(device);
  EXPECT_EQ(run.outcomes, ending.outcomes);
  EXPECT_EQ(run.error, ending.read_error) << std::strerror(run.error);
}

INSTANTIATE_TEST_SUITE_P(Endings, DialogueOnAStream, testing::ValuesIn(stream_endings),
                         [](const auto& info) { return std::string(info.param.name); });

// Output that fails anywhere ends the dialogue with its error, also when the failed write is the
// last one, the line end after the answer n. What went out is what a run without the failure
// wrote, cut where the output failed.
TEST(DialogueOnAStream, FailedOutputEndsItWherever) {
  const std::string input = "13 4 6\ny\n4 3 6\nn\n";
  MemoryConsole clean = MemoryConsole::stream_only();
  clean.set_stream_input(input);
  const std::string whole = run_dialogue(clean).output;
  ASSERT_EQ(whole.substr(whole.size() - 17), "Another? (y/n) \r\n");

  for (std::size_t room = 0; room < whole.size(); ++room) {
    SCOPED_TRACE(testing::Message() << "output fails after " << room << " bytes");
    MemoryConsole device = MemoryConsole::stream_only();
    device.set_stream_input(input);
    device.fail_stream_writes_after(room, ENOSPC);
    const DialogueRun run = run_dialogue(device);
    ASSERT_FALSE(run.outcomes.empty());
    EXPECT_EQ(run.outcomes.back(), Kind::output_failed);
    EXPECT_EQ(run.error, ENOSPC);
    EXPECT_EQ(run.output, whole.substr(0, room));
  }
}

// Typed at a keyboard: the keyboard that goes away ends the input as the end of a stream does, and
// one whose read fails (`read_error`) as a stream's failed read does.
struct TypedEnding {
  const char* name;
  std::string typed;
  std::vector<Kind> outcomes;
  int read_error = 0;
};

void PrintTo(const TypedEnding& ending, std::ostream* out) {
  *out << ending.name;
}

const TypedEnding typed_endings[] = {
    {"AnsweredN", "13\r4\r6\rn\r", {Kind::done}},
    {"AnsweredYThenN", "13\r4\r6\ry\r4\r3\r6\rN\r", {Kind::another, Kind::done}},
    {"KeyboardGoneAtTheYesNoQuestion", "13\r4\r6\r", {Kind::done}},
    {"KeyboardGoneWithAnAnswerHalfTyped", "13\r4\r6\ry", {Kind::done}},
    {"KeyboardGoneAtANumber", "13\r4\r", {Kind::input_ended}},
    {"KeyboardGoneInTheNextCalculation", "13\r4\r6\ry\r5", {Kind::another, Kind::input_ended}},
    {"KeyboardFailedAtANumber", "13\r4", {Kind::input_failed}, EIO},
    {"KeyboardFailedAtTheYesNoQuestion", "13\r4\r6\r", {Kind::input_failed}, EBADF},
};

class DialogueAtAKeyboard : public testing::TestWithParam<TypedEnding> {};

TEST_P(DialogueAtAKeyboard, EndsAsTheKeysDo) {
  const TypedEnding& ending = GetParam();
  MemoryConsole device({80, 25});
  device.type_keys(keys(ending.typed), true, ending.read_error);
  const DialogueRun run = run_dialogue(device);
  EXPECT_EQ(run.outcomes, ending.outcomes);
  EXPECT_EQ(run.error, ending.read_error);
}

INSTANTIATE_TEST_SUITE_P(Endings, DialogueAtAKeyboard, testing::ValuesIn(typed_endings),
                         [](const auto& info) { return std::string(info.param.name); });

// The end-of-input key (Ctrl+D on a terminal) on an empty answer ends the input as the end of a
// stream does, and the question's line is ended as after an answer; on an answer with text it is
// ignored.
TEST(DialogueAtAKeyboard, TheEndOfInputKeyEndsItAsTheEndOfAStreamDoes) {
  using platform::key_backspace;
  using platform::key_end_of_input;
  const std::string started = "QUV's tuplet calculator for trackers\r\n\r\n";
  const std::string calculated =
      started + "Rows? 13\r\nNotes? 4\r\nTicks per row? 6\r\n0:0 3:2 6:3 9:4 \r\n";
  const struct {
    const char* name;
    std::vector<platform::KeyCode> typed;
    std::vector<Kind> outcomes;
    std::string output;
  } cases[] = {
      {"at the rows", {key_end_of_input}, {Kind::input_ended}, started + "Rows? \r\n"},
      {"at the notes, once the text is gone",
       keys("13\r4") + std::vector{key_end_of_input, key_backspace, key_end_of_input},
       {Kind::input_ended},
       started + "Rows? 13\r\nNotes? 4 \r\n"},
      {"at the yes/no question",
       keys("13\r4\r6\r") + std::vector{key_end_of_input},
       {Kind::done},
       calculated + "Another? (y/n) \r\n"},
      {"after y at the yes/no question",
       keys("13\r4\r6\ry") + std::vector{key_end_of_input} + keys("\r") +
           std::vector{key_end_of_input},
       {Kind::another, Kind::input_ended},
       calculated + "Another? (y/n) y\r\n\r\nRows? \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole device = MemoryConsole::stream_only();
    // Keys typed after the end of the input are never read: the dialogue has ended.
    device.type_keys(c.typed + keys("13\r4\r6\rn\r"));
    const DialogueRun run = run_dialogue(device);
    EXPECT_EQ(run.outcomes, c.outcomes);
    EXPECT_EQ(run.output, c.output);
  }
}

// Keys typed with standard output a stream that fails: the echo of a key is a write, and the line
// being typed ends with the failure, without waiting for Enter; the keys after it stay untouched.
TEST(DialogueAtAKeyboard, OutputThatFailsWhileTypingEndsIt) {
  MemoryConsole device = MemoryConsole::stream_only();
  const std::string before_typing = "QUV's tuplet calculator for trackers\r\n\r\nRows? ";
  device.fail_stream_writes_after(before_typing.size() + 1, EPIPE);  // the echo of the 3 fails
  const std::string typed = "13\r4\r6\rn\r";
  device.type_keys(keys(typed));
  Console console;
  const DialogueRun run = run_dialogue(device, console);
  EXPECT_EQ(run.outcomes, std::vector<Kind>{Kind::output_failed});
  EXPECT_EQ(run.error, EPIPE);
  EXPECT_EQ(run.output, before_typing + "1");
  EXPECT_EQ(keys_queued(console.keys), static_cast<int>(typed.size()) - 2);
}

// On a terminal that edits and echoes its lines itself, the questions are asked and each line
// answers one of them whole, as at the keyboard; the line ends are the terminal's own echo, so the
// dialogue writes none after an answer.
TEST(DialogueOnTypedLines, AsksEveryQuestionAndWritesNoLineEndAfterAnAnswer) {
  MemoryConsole device = MemoryConsole::stream_only();
  device.type_lines("13 99 99\n4\n6\nmaybe\nn\n");
  const DialogueRun run = run_dialogue(device);
  EXPECT_EQ(run.outcomes, std::vector<Kind>{Kind::done});
  EXPECT_EQ(run.output,
            "QUV's tuplet calculator for trackers\r\n"
            "\r\n"
            "Rows? Notes? Ticks per row? 0:0 3:2 6:3 9:4 \r\n"
            "Another? (y/n) Another? (y/n) ");
}

// When the terminal's end-of-file key ends the input, nothing echoes a line end: the program ends
// the question's line itself, so that the message after it starts a line of its own. A line ended
// by that key after some text is still an answer.
TEST(DialogueOnTypedLines, EndOfFileLeavesNoQuestionOnAnUnendedLine) {
  const std::string started = "QUV's tuplet calculator for trackers\r\n\r\n";
  const struct {
    const char* name;
    std::string typed;
    std::vector<Kind> outcomes;
    std::string output;
  } cases[] = {
      {"at the rows", "", {Kind::input_ended}, started + "Rows? \r\n"},
      {"after some text at the rows", "13", {Kind::input_ended}, started + "Rows? \r\nNotes? \r\n"},
      {"at the yes/no question",
       "13\n4\n6\n",
       {Kind::done},
       started + "Rows? Notes? Ticks per row? 0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n"},
      {"after y at the yes/no question",
       "13\n4\n6\ny",
       {Kind::another, Kind::input_ended},
       started +
           "Rows? Notes? Ticks per row? 0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n\r\nRows? \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole device = MemoryConsole::stream_only();
    device.type_lines(c.typed);
    const DialogueRun run = run_dialogue(device);
    EXPECT_EQ(run.outcomes, c.outcomes);
    EXPECT_EQ(run.output, c.output);
  }
}

}  // namespace
