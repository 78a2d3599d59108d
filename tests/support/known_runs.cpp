/*
 * Builds tables of runs of the tuplets program, each with its arguments, standard input, expected
 * standard output, standard error and exit status. command_line_runs covers argument handling,
 * piped_dialogue_runs covers answers read from a pipe, and piped_ending_runs covers input that
 * ends part-way. Every expected calculation line comes from position_line, so these tables follow
 * its format. The dialogue ends its lines with "\r\n", while calculations given as arguments print
 * one line ending in "\n".
 */
#include "tests/support/known_runs.h"

#include "calculator/command_line.h"
#include "calculator/placement.h"

namespace {

const std::string title = "QUV's tuplet calculator for trackers\r\n";
const std::string question = "Another? (y/n) ";
const std::string another = question + "\r\n";
// Written to standard error with a plain line feed when the input ends while a number is still
// awaited.
const std::string unfinished = "tuplets: input ended before the calculation was done\n";

// The screen after one calculation, with the question waiting unanswered and no line end after it.
// For 13, 4, 6 this is "\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) ", as in dialogue_output.
std::string calculation(float rows, float notes, float ticks) {
  return "\r\n" + position_line(rows, notes, ticks) + "\r\n" + question;
}

// Every command-line run gets this as standard input. Only the runs that fall into the dialogue
// (no numbers) read it, and dialogue_output is what they print.
const std::string calculation_input = "13 4 6\nn\n";
// The dialogue's bytes for calculation_input, as a pipe receives them.
const std::string dialogue_output =
    "QUV's tuplet calculator for trackers\r\n\r\n0:0 3:2 6:3 9:4 \r\nAnother? (y/n) \r\n";
// Follows errors about missing arguments and options, but not errors about a bad or out-of-range
// number.
const std::string try_help = "Try 'tuplets --help' for more information.\n";

}  // namespace

// Used by googletest to print a run parameter, so failures show the run's name instead of its
// whole contents.
void PrintTo(const KnownRun& run, std::ostream* out) {
  *out << run.name;
}

// For each accepted calculation, appends a line break, its position line and another line break.
// It then appends the question followed by "\r\n" once for each time that question was asked.
std::string shown(const std::vector<Accepted>& calculations) {
  std::string text = title;
  for (const Accepted& c : calculations) {
    text += "\r\n" +
            position_line(static_cast<float>(c.rows), static_cast<float>(c.notes),
                          static_cast<float>(c.ticks)) +
            "\r\n";
    // asks counts the questions shown for one calculation, one per answer line read. In
    // OtherAnswersAskAgain it is 7, for the seven answer lines ending in "n".
    for (int i = 0; i < c.asks; ++i)
      text += another;
  }
  return text;
}

// position_line ends in a space that the dialogue leaves before "\r\n". Swapping that space for a
// line feed gives the command-line form: "0:0 3:2 6:3 9:4 " becomes "0:0 3:2 6:3 9:4\n".
std::string answer_line(float rows, float notes, float ticks) {
  std::string line = position_line(rows, notes, ticks);
  line.back() = '\n';
  return line;
}
std::vector<KnownRun> command_line_runs() {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
    int status;
  };
  // The expected output of every accepted spelling of help: "-help", "--he", and "--help" after
  // numbers. Each of these exits with status 0 and writes nothing to standard error.
  const std::string usage(usage_text());
  // Status 2 goes with every usage error, and 0 with every success. The range for notes depends on
  // rows, from 2 to rows less one: 13 allows 2 to 12, and 3 allows only 2. Rounding comes before
  // the range test and ties go to even: "2.5" rows becomes 2 (too few), "257.5" becomes 258, and
  // "3.5" notes becomes 4. The longest accepted number has 67 characters, which is 65 zeros
  // followed by "13".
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
  // Each argument appears in brackets so that empty or spaced arguments stay visible. {"13", "4",
  // ""} is named "arguments: [13] [4] []".
  std::vector<KnownRun> runs;
  for (const Case& c : cases) {
    std::string name = "arguments:";
    for (const std::string& argument : c.arguments)
      name += " [" + argument + "]";
    runs.push_back({name, c.arguments, calculation_input, c.output, c.errors, c.status});
  }
  return runs;
}

// No arguments and nothing on standard error; the expected output comes only from the accepted
// calculations through shown. A rejected number prints nothing, and the next number read answers
// the same question. In "2 257 0 -3 1000 3 2 1", rows 3 is the first value kept after five
// rejected ones, then notes 2 and ticks 1.
std::vector<KnownRun> piped_dialogue_runs() {
  struct DialogueCase {
    const char* name;
    std::string input;
    std::vector<Accepted> taken;
  };
  const std::vector<DialogueCase> cases = {
        {"RowsFrom3To256", "2 257 0 -3 1000 3 2 1\nn\n", {{3, 2, 1}}},
        {"RowsUpTo256", "256 255 1\nn\n", {{256, 255, 1}}},
        {"NotesAtMostRowsLessOne", "13 13 14 12 6\nn\n", {{13, 12, 6}}},
        {"NotesAtLeast2", "4 1 0 -2 2 5\nn\n", {{4, 2, 5}}},
        {
            "TicksFrom1To256", "3 2 0 257 -1 1\ny\n3 2 256\nn\n", {{3, 2, 1}, {3, 2, 256}}},
        {"RoundingBeforeTheRangeTest", "2.5 3.5 2.5 256.5\nn\n", {{4, 2, 256}}},
        {"RoundingTiesToEven", "4.5 1.5 0.5 1.5\nn\n", {{4, 2, 2}}},
        {"YesAndNoInEitherCase",
                     "5 2 1\ny\n5 3 1\nY\n5 4 1\nN\n",
                     {{5, 2, 1}, {5, 3, 1}, {5, 4, 1}}},
        {"OtherAnswersAskAgain", "6 5 4\nyes\n y\n\ny \nno\nq\nn\n", {{6, 5, 4, 7}}},
        {"AnswerLineEndsOfEveryKind",
                     "7 3 2\r\nx\ry\r\n7 3 2\nn\r\n",
                     {{7, 3, 2, 2}, {7, 3, 2}}}};
  // In each of these runs the exit status is 0.
  std::vector<KnownRun> runs;
  for (const DialogueCase& c : cases)
    runs.push_back({c.name, {}, c.input, shown(c.taken), "", 0});
  return runs;
}

// Ending while a number is awaited gives status 1 and the unfinished message. Ending at the
// question or after "n" gives status 0. Either way, the output ends with the "\r\n" written after
// the last prompt.
std::vector<KnownRun> piped_ending_runs() {
  struct Ending {
    const char* name;
    std::string input;
    std::string output;
    int exit_status;
  };
  // The screen after 13, 4, 6 with the question waiting. The endings that get that far add to it.
  const std::string done = calculation(13, 4, 6);
  const std::vector<Ending> endings = {
      // The input ends while a number is asked for: status 1.
      {"no input at all", "", title + "\r\n", 1},
      {"after the rows", "13\n", title + "\r\n", 1},
      {"after the rows and notes", "13 4\n", title + "\r\n", 1},
      {"after values out of range", "2 3 6\n", title + "\r\n", 1},
      {"after y, in the next calculation", "13 4 6\ny\n", title + done + "\r\n\r\n", 1},
      {"after y and two numbers", "13 4 6\ny\n4 3\n", title + done + "\r\n\r\n", 1},
      // The input ends at the yes/no question, or after n: status 0.
      {"at the yes/no question", "13 4 6\n", title + done + "\r\n", 0},
      {"at the yes/no question, no line end", "13 4 6", title + done + "\r\n", 0},
      {"after an unaccepted answer", "13 4 6\nmaybe\n", title + done + "\r\n" + question + "\r\n",
       0},
      {"answered n", "13 4 6\nn\n", title + done + "\r\n", 0},
      {"answered n, no line end", "13 4 6\nn", title + done + "\r\n", 0},
      {"answered n on the numbers' line", "13 4 6 n\n", title + done + "\r\n", 0},
      {"two calculations, then n", "13 4 6\ny\n4 3 6\nn\n",
       title + done + "\r\n" + calculation(4, 3, 6) + "\r\n", 0},
      {"two calculations, then the end", "13 4 6\ny\n4 3 6\n",
       title + done + "\r\n" + calculation(4, 3, 6) + "\r\n", 0},
  };
  std::vector<KnownRun> runs;
  // Standard error holds the unfinished message exactly when the status is not 0.
  for (const Ending& e : endings)
    runs.push_back({e.name, {}, e.input, e.output, e.exit_status == 0 ? "" : unfinished,
                    e.exit_status});
  return runs;
}
