// Piped throughput: many calculations through the real program, standard input and standard output
// both on pipes. Reports calculations per second; system calls per calculation are counted
// separately with `strace -c -f`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tests/support/process.h"

namespace {

// R N T for each calculation, every calculation different, and the answer y, or n after the last
// one (an n after a y would be read as the next calculation's rows, and the program would end
// with the input at an unanswered question, status 1).
std::string calculations_input(int count) {
  std::string input;
  for (int i = 0; i < count; ++i) {
    const int rows = 3 + i % 254;
    const int notes = 2 + i % (rows - 2);
    const int ticks = 1 + i % 256;
    input += std::to_string(rows) + "\n" + std::to_string(notes) + "\n" + std::to_string(ticks) +
             (i + 1 < count ? "\ny\n" : "\nn\n");
  }
  return input;
}

// Runs the program on `input`; returns the number of bytes it wrote.
std::size_t run_piped(const std::string& input) {
  const TimedRun run = run_timed({TUPLETS_BINARY}, input);
  if (!run.succeeded) std::abort();
  return run.output.size();
}

void BM_PipedCalculations(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string input = calculations_input(count);
  std::size_t output = 0;
  for (auto _ : state)
    output = run_piped(input);
  state.counters["calculations/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["output_bytes"] = static_cast<double>(output);
}
BENCHMARK(BM_PipedCalculations)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
