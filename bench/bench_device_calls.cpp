// How often the console calls the platform console while an answer is typed: the calls per digit
// typed at the end of the answer at "Rows? ", and how many of them ask the screen what it holds.
// Each call on the Windows console costs a round trip to the console host, so fewer means faster
// typing there. Typed as a person types: one key comes per wait, so every key is read, echoed and
// shown on its own.
//
// Counters: calls per digit, and of them the screen queries, as the line of digits, less the same
// answer without them, divided by the number of digits.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/key_codes.h"
#include "tests/support/memory_console.h"

namespace {

using platform::Coord;
using platform::Device;
using platform::KeyCode;
using platform::Rect;

// The in-memory console, with every call the console makes counted by name. Keys come one per
// read, as typed: each read is a wait for the next key.
class CountingDevice final : public Device {
 public:
  explicit CountingDevice(std::vector<KeyCode> keys) : device_({80, 25}) {
    device_.type_keys(keys);
  }
  std::map<std::string, int> calls;

  platform::Start start() override {
    count("start");
    return device_.start();
  }
  void write_cells(Coord at, std::string_view bytes, platform::Attribute attribute) override {
    count("write_cells");
    device_.write_cells(at, bytes, attribute);
  }
  void fill_cells(Coord start, int count_of_cells, unsigned char byte,
                  platform::Attribute attribute) override {
    count("fill_cells");
    device_.fill_cells(start, count_of_cells, byte, attribute);
  }
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    platform::Attribute fill_attribute) override {
    count("scroll_cells");
    device_.scroll_cells(source, destination, fill_byte, fill_attribute);
  }
  void set_cursor(Coord cell, bool visible) override {
    count("set_cursor");
    device_.set_cursor(cell, visible);
  }
  void set_window(Rect window) override {
    count("set_window");
    device_.set_window(window);
  }
  void set_row_wraps(int row, bool wraps) override {
    count("set_row_wraps");
    device_.set_row_wraps(row, wraps);
  }
  void beep() override { count("beep"), device_.beep(); }
  std::optional<platform::ScreenInfo> resized_screen() override {
    count("resized_screen");
    return device_.resized_screen();
  }
  platform::Transfer read_keys(KeyCode* into, int room) override {
    count("read_keys");
    return device_.read_keys(into, room < 1 ? room : 1);
  }
  platform::Transfer write_stream(const char* bytes, std::size_t size) override {
    count("write_stream");
    return device_.write_stream(bytes, size);
  }
  platform::Transfer read_stream(char* into, std::size_t room) override {
    count("read_stream");
    return device_.read_stream(into, room);
  }
  int finish() override {
    count("finish");
    return device_.finish();
  }

 private:
  void count(const std::string& name) { ++calls[name]; }
  platform::MemoryConsole device_;
};

// The calls the console makes for an answer of `digits` digits and Enter at "Rows? ".
std::map<std::string, int> calls_for_answer(int digits) {
  std::vector<KeyCode> keys(static_cast<std::size_t>(digits), '7');
  keys.push_back(platform::key_enter);
  CountingDevice device(keys);
  Console console;
  console.device = &device;
  clear_screen(console);
  write_text(console, "QUV's tuplet calculator for trackers", LineEnd::yes);
  read_line(console, "Rows", QuestionSuffix::yes, LineEnd::yes);
  return device.calls;
}

int total(const std::map<std::string, int>& calls) {
  int sum = 0;
  for (const auto& [name, count] : calls)
    sum += count;
  return sum;
}

void CallsPerTypedDigit(benchmark::State& state) {
  constexpr int digits = 60;  // all on the prompt's row
  std::map<std::string, int> with_digits;
  std::map<std::string, int> without;
  for (auto _ : state) {
    with_digits = calls_for_answer(digits);
    without = calls_for_answer(0);
  }
  const auto per_digit = [&](const std::string& name) {
    return static_cast<double>(with_digits[name] - without[name]) / digits;
  };
  state.counters["calls_per_digit"] =
      static_cast<double>(total(with_digits) - total(without)) / digits;
  // Asked of the screen: only at the start and after a resize, so none for a digit.
  state.counters["screen_queries_per_digit"] = per_digit("start") + per_digit("resized_screen");
  for (const auto& [name, count] : with_digits) {
    if (per_digit(name) != 0) state.counters[name] = per_digit(name);
  }
}
BENCHMARK(CallsPerTypedDigit)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
