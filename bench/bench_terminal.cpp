// The terminal as the screen, measured on a pseudo-terminal whose output goes through a terminal
// emulator.
//
// - EchoBytesOfTheProgram: the bytes that reach the terminal for each character typed at the end of
//   the answer at "Rows? ", through the real line editor: the median in the middle of the row, the
//   character into the last column, and the first two on the next row.
// - SessionBytes: the fifteen-line session typed key by key at 80 x 25: bytes from the title on,
//   against its text with CR LF line ends.
// - Repaint: the repaint of a screen full of calculations after the terminal is made smaller and
//   its size again, at 80 x 24 and 200 x 50: bytes against the text on the screen, and the time
//   from the resize to the screen shown again (median of 9, through the emulator).
// - KeystrokeToEcho: from a key sent to the terminal to its echo showing (the character on the
//   screen, the cursor after it), over 1000 keys typed at "Rows? ". Counters: median and 99th
//   percentile in milliseconds.
// - IdleCpu: the program waiting at its first question for ten seconds: CPU time used and the
//   times it woke up (voluntary context switches). Both should be near zero.
// - PasteIntoOneAnswer: a paste of 1 MB into the answer at "Rows? " on an 80 x 24 terminal, then
//   Enter: the time from the first byte sent to the question asked again, and the CPU time the
//   program spent on it.
// - StartupToTitle: from starting the program to its title showing on the terminal, side by side
//   with a minimal C program that clears the screen and writes the same line. Counters: medians in
//   milliseconds and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/statistics.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"

namespace {

using platform::Coord;

constexpr int columns = 80;
constexpr int prompt_row = 2;
const std::string prompt = "Rows? ";

// The real program at its first question on a terminal of `size`; none, and the benchmark
// skipped, when the prompt never came.
std::unique_ptr<PtySession> program_at_prompt(benchmark::State& state, Coord size = {columns, 24}) {
  auto session = PtySession::run_program(utf8_terminal(size));
  if (session->wait_for_text(prompt)) return session;
  state.SkipWithError("no prompt");
  return nullptr;
}

// Types the `index`th character of a line typed at the prompt on `prompt_row` and waits until its
// echo shows: the character in its cell and the cursor visible in the next one. False when it
// never showed.
bool type_and_see_echo(PtySession& session, int prompt_row, int index) {
  const int cell = static_cast<int>(prompt.size()) + index;
  const int row = prompt_row + cell / columns;
  const int column = cell % columns;
  const char typed = static_cast<char>('0' + index % 10);
  session.send(std::string(1, typed));
  return session.wait_until([&] {
    const ScreenCursor cursor = session.cursor();
    return cursor.visible &&
           cursor.row * columns + cursor.column == cell + 1 + prompt_row * columns &&
           session.row_text(row)[static_cast<std::size_t>(column)] == typed;
  });
}

void EchoBytesOfTheProgram(benchmark::State& state) {
  std::vector<double> bytes;
  const int to_the_edge = columns - static_cast<int>(prompt.size());
  for (auto _ : state) {
    const auto session = program_at_prompt(state);
    if (!session) return;
    const int prompt_row = session->cursor().row;
    bytes.clear();
    // Up to the last column of the row and two characters on the next.
    for (int index = 0; index < to_the_edge + 2; ++index) {
      const std::size_t before = session->received().size();
      if (!type_and_see_echo(*session, prompt_row, index)) {
        state.SkipWithError("the echo did not show");
        return;
      }
      session->pump(std::chrono::milliseconds(5));  // anything that follows the echo
      bytes.push_back(static_cast<double>(session->received().size() - before));
    }
  }
  const auto edge = static_cast<std::size_t>(to_the_edge - 1);
  state.counters["median_bytes"] =
      median(std::vector<double>(bytes.begin(), bytes.begin() + static_cast<long>(edge)));
  state.counters["last_column_bytes"] = bytes[edge];
  state.counters["next_row_first_bytes"] = bytes[edge + 1];
  state.counters["next_row_second_bytes"] = bytes[edge + 2];
}
BENCHMARK(EchoBytesOfTheProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

// The session of fifteen lines typed key by key at 80 x 25: the bytes the terminal gets from the
// title on, against the text with CR LF line ends.
void SessionBytes(benchmark::State& state) {
  double text = 0;
  for (const std::string& line : session_lines)
    text += static_cast<double>(line.size() + 2);
  double sent = 0;
  for (auto _ : state) {
    const auto session = program_at_prompt(state, {columns, 25});
    if (!session) return;
    if (!type_slowly(*session, session_keys)) {
      state.SkipWithError("an echo did not come");
      return;
    }
    if (!session->wait_for_exit()) {
      state.SkipWithError("the program did not end");
      return;
    }
    sent = static_cast<double>(session->received().size() - session->received().find(title));
  }
  state.counters["sent_bytes"] = sent;
  state.counters["text_bytes"] = text;
  state.counters["ratio"] = sent / text;
}
BENCHMARK(SessionBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The repaint of a screen full of calculations after the terminal is made smaller and then its size
// again (80 x 24, then 200 x 50): the bytes it takes, against the text on the screen, and the time
// from the resize to the screen shown whole again, median of several.
void Repaint(benchmark::State& state) {
  const Coord size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  double repaint = 0;
  double shown_text = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto session = program_at_prompt(state, size);
    if (!session) return;
    for (int calculation = 0; calculation < size.row / 6; ++calculation)
      session->send("256\r255\r256\ry\r100\r25\r6\ry\r");
    session->send("16\r3");
    if (!session->wait_for_text("Notes? 3")) {
      state.SkipWithError("the answers did not show");
      return;
    }
    session->pump(std::chrono::milliseconds(100));
    const std::vector<std::string> full = session->screen();
    for (int round = 0; round < 9; ++round) {
      session->resize(size.column / 2, size.row - 4);
      session->pump(std::chrono::milliseconds(100));
      const std::size_t before = session->received().size();
      const auto start = std::chrono::steady_clock::now();
      session->resize(size.column, size.row);
      if (!session->wait_until([&] { return session->screen() == full; })) {
        state.SkipWithError("the screen did not come back");
        return;
      }
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      session->pump(std::chrono::milliseconds(50));
      repaint = static_cast<double>(session->received().size() - before);
    }
    shown_text = 0;
    for (const std::string& row : full)
      shown_text += static_cast<double>(row.find_last_not_of(' ') + 1);
  }
  state.counters["repaint_bytes"] = repaint;
  state.counters["text_on_screen_bytes"] = shown_text;
  state.counters["repaint_ms"] = median(times);
}
BENCHMARK(Repaint)->Args({80, 24})->Args({200, 50})->Iterations(1)->Unit(benchmark::kMillisecond);

void KeystrokeToEcho(benchmark::State& state) {
  constexpr int keys = 1000;
  std::vector<double> latencies;
  for (auto _ : state) {
    const auto session = program_at_prompt(state);
    if (!session) return;
    const int prompt_row = session->cursor().row;
    latencies.clear();
    for (int index = 0; index < keys; ++index) {
      const auto sent = std::chrono::steady_clock::now();
      if (!type_and_see_echo(*session, prompt_row, index)) {
        state.SkipWithError("the echo did not show");
        return;
      }
      latencies.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
              .count());
    }
  }
  state.counters["median_ms"] = median(latencies);
  state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(KeystrokeToEcho)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU nanoseconds and voluntary context switches of a process so far.
std::pair<double, double> cpu_and_wakeups(pid_t pid) {
  double cpu_ns = 0;
  std::ifstream(("/proc/" + std::to_string(pid) + "/schedstat").c_str()) >> cpu_ns;
  std::ifstream status(("/proc/" + std::to_string(pid) + "/status").c_str());
  double wakeups = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      std::istringstream(line.substr(line.find(':') + 1)) >> wakeups;
  }
  return {cpu_ns, wakeups};
}

void IdleCpu(benchmark::State& state) {
  double cpu_ms = 0;
  double wakeups = 0;
  for (auto _ : state) {
    const auto session = program_at_prompt(state);
    if (!session) return;
    const auto before = cpu_and_wakeups(session->pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the idle time being measured
    const auto after = cpu_and_wakeups(session->pid());
    cpu_ms = (after.first - before.first) / 1e6;
    wakeups = after.second - before.second;
  }
  state.counters["cpu_ms_in_10s"] = cpu_ms;
  state.counters["wakeups_in_10s"] = wakeups;
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void PasteIntoOneAnswer(benchmark::State& state) {
  constexpr std::size_t paste_bytes = 1 << 20;
  double wall_ms = 0;
  double cpu_ms = 0;
  for (auto _ : state) {
    const auto session = program_at_prompt(state);
    if (!session) return;
    const auto before = cpu_and_wakeups(session->pid());
    const auto start = std::chrono::steady_clock::now();
    session->send(std::string(paste_bytes, '1'));
    session->send("\r");
    // The answer is out of range: the question comes again on a row of its own.
    const bool asked_again = session->wait_until(
        [&] {
          const ScreenCursor cursor = session->cursor();
          return cursor.column == static_cast<int>(prompt.size()) &&
                 session->row_text(cursor.row).rfind(prompt + "  ", 0) == 0;
        },
        std::chrono::minutes(5));
    if (!asked_again) {
      state.SkipWithError("the question did not come again");
      return;
    }
    wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu_ms = (cpu_and_wakeups(session->pid()).first - before.first) / 1e6;
  }
  state.counters["wall_ms"] = wall_ms;
  state.counters["program_cpu_ms"] = cpu_ms;
}
BENCHMARK(PasteIntoOneAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

// Milliseconds from starting `path` on a terminal to its title showing there.
double time_to_title(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  auto session = PtySession::run_command(path, PtyOptions::sized(columns, 24));
  if (!session->wait_for_text(title)) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void StartupToTitle(benchmark::State& state) {
  std::vector<double> program;
  std::vector<double> reference;
  for (auto _ : state) {
    // Side by side, so that both see the same load on the machine.
    reference.push_back(time_to_title(REFERENCE_TITLE_BINARY));
    program.push_back(time_to_title(TUPLETS_BINARY));
  }
  state.counters["program_ms"] = median(program);
  state.counters["reference_ms"] = median(reference);
  state.counters["ratio"] = median(program) / median(reference);
}
BENCHMARK(StartupToTitle)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
