// Answers on the command line, measured on the real program with its output on a pipe.
//
// - TableAgainstDialogue: a table of 10,000 calculations given as arguments in one call, side by
//   side with the same table piped through the dialogue (R N T and y for each). Counters: medians
//   in milliseconds and their ratio, which should stay at or below 1.
// - StartupAgainstC: `tuplets 13 4 6`, from starting the process to its end, side by side with a
//   minimal C program that writes the same line. Counters: medians in microseconds and their
//   ratio. Many runs, alternating, so that both see the same load on the machine.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/statistics.h"
#include "tests/support/process.h"

extern char** environ;

namespace {

struct Run {
  std::string output;
  bool succeeded = false;  // exit status 0
  double milliseconds = 0;
};

// Starts `arguments` (the program first) with `input` on standard input and collects its standard
// output; the time runs from just before the start to the end of the process.
Run run_program(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  for (const int end : {to_child[0], to_child[1], from_child[0], from_child[1]})
    ::posix_spawn_file_actions_addclose(&actions, end);

  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  std::thread feeder;
  if (input.empty()) {
    ::close(to_child[1]);
  } else {
    feeder = feed_and_close(to_child[1], input);
  }
  char buffer[1 << 16];
  for (ssize_t count; (count = ::read(from_child[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(count));
  int status = 0;
  ::waitpid(child, &status, 0);
  run.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (feeder.joinable()) feeder.join();
  ::close(from_child[0]);
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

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
    const Run given = run_program(arguments, "");
    const Run piped = run_program({TUPLETS_BINARY}, dialogue_input);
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
    const Run minimal = run_program({REFERENCE_ANSWER_BINARY}, "");
    const Run answer = run_program({TUPLETS_BINARY, "13", "4", "6"}, "");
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
