// Answers on the command line, measured on the real program with its output on a pipe.
//
// - TableAgainstDialogue: a table of 10,000 calculations given as arguments in one call, side by
//   side with the same table piped through the dialogue (R N T and y for each). Counters: medians
//   in milliseconds and their ratio, which should stay at or below 1.
// - StartupAgainstC: `tuplets 13 4 6`, from starting the process to its end, side by side with a
//   minimal C program that writes the same line. Counters: medians in microseconds and their
//   ratio. Many runs, alternating, so that both see the same load on the machine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/statistics.h"
#include "tests/support/process.h"

namespace {

void TableAgainstDialogue(benchmark::State& state) {
  constexpr int count = 10'000;
  std::vector<std::string> arguments = {TUPLETS_BINARY};
  std::string dialogue_input;
  for (int i = 0; i < count; ++i) {
    const int rows = 3 + i % 254;
    const int notes = 2 + i % (rows - 2);
    const int ticks = 1 + i % 256;
    for (const int value : {rows, notes, ticks}) {
      arguments.push_back(std::to_string(value));
      dialogue_input += arguments.back() + "\n";
    }
    dialogue_input += i + 1 < count ? "y\n" : "n\n";
  }
  std::vector<double> command_line;
  std::vector<double> dialogue;
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    const TimedRun given = run_timed(arguments, "");
    const TimedRun piped = run_timed({TUPLETS_BINARY}, dialogue_input);
    if (!given.succeeded || !piped.succeeded) {
      state.SkipWithError("a run failed");
      return;
    }
    command_line.push_back(given.milliseconds);
    dialogue.push_back(piped.milliseconds);
    output_bytes = given.output.size();
  }
  state.counters["command_line_ms"] = median(command_line);
  state.counters["dialogue_ms"] = median(dialogue);
  state.counters["ratio"] = median(command_line) / median(dialogue);
  state.counters["output_bytes"] = static_cast<double>(output_bytes);
}
BENCHMARK(TableAgainstDialogue)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartupAgainstC(benchmark::State& state) {
  const std::string expected = "0:0 3:2 6:3 9:4\n";
  std::vector<double> program;
  std::vector<double> reference;
  for (auto _ : state) {
    const TimedRun minimal = run_timed({REFERENCE_ANSWER_BINARY}, "");
    const TimedRun answer = run_timed({TUPLETS_BINARY, "13", "4", "6"}, "");
    if (!minimal.succeeded || !answer.succeeded || answer.output != expected ||
        minimal.output != expected) {
      state.SkipWithError("a run did not give the expected line");
      return;
    }
    reference.push_back(minimal.milliseconds * 1000);
    program.push_back(answer.milliseconds * 1000);
  }
  state.counters["program_us"] = median(program);
  state.counters["reference_us"] = median(reference);
  state.counters["ratio"] = median(program) / median(reference);
}
BENCHMARK(StartupAgainstC)->Iterations(1001)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
