// How often the console calls the platform console while an answer is typed: the calls per digit
// typed at the end of the answer at "Rows? ", and how many of them ask the screen what it holds.
// Each call on the Windows console is a round trip to the console host, so fewer means faster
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
// wait, as typed: a read after a key finds none until the console has waited again.
class CountingDevice final : public Device {
 public:
  explicit CountingDevice(std::vector<KeyCode> keys) : device_({80, 25}) {
    device_.type_keys(keys);
  }
  std::map<std::string, int> calls;

  void start() override { count("start"), device_.start(); }
  std::optional<platform::ScreenInfo> screen_info() override {
    count("screen_info");
    return device_.screen_info();
  }
  int write_cells(Coord at, std::string_view bytes, platform::Attribute attribute) override {
    count("write_cells");
    return device_.write_cells(at, bytes, attribute);
  }
  void set_row_wraps(int row, bool wraps) override {
    count("set_row_wraps");
    device_.set_row_wraps(row, wraps);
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
  int set_cursor_position(Coord cell) override {
    count("set_cursor_position");
    return device_.set_cursor_position(cell);
  }
  std::optional<bool> cursor_visible() override {
    count("cursor_visible");
    return device_.cursor_visible();
  }
  void set_cursor_visible(bool visible) override {
    count("set_cursor_visible");
    device_.set_cursor_visible(visible);
  }
  int set_window(Rect window) override {
    count("set_window");
    return device_.set_window(window);
  }
  void beep() override { count("beep"), device_.beep(); }
  bool screen_resized() override {
    count("screen_resized");
    return device_.screen_resized();
  }
  void renew_buffer() override { count("renew_buffer"), device_.renew_buffer(); }
  platform::Transfer write_stream(const char* bytes, std::size_t size) override {
    count("write_stream");
    return device_.write_stream(bytes, size);
  }
  void present() override { count("present"), device_.present(); }
  int output_error() override {
    count("output_error");
    return device_.output_error();
  }
  platform::Input input() override {
    count("input");
    return device_.input();
  }
  platform::Transfer read_keys(KeyCode* into, int room) override {
    count("read_keys");
    if (!key_came_) return {};
    key_came_ = false;
    return device_.read_keys(into, room < 1 ? room : 1);
  }
  void wait_for_keys(int timeout_ms) override {
    count("wait_for_keys");
    key_came_ = true;
    device_.wait_for_keys(timeout_ms);
  }
  platform::Transfer read_stream(char* into, std::size_t room) override {
    count("read_stream");
    return device_.read_stream(into, room);
  }

 private:
  void count(const std::string& name) { ++calls[name]; }
  platform::MemoryConsole device_;
  bool key_came_ = true;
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
  state.counters["screen_queries_per_digit"] = per_digit("screen_info") + per_digit("cursor_visible");
  for (const auto& [name, count] : with_digits) {
    if (per_digit(name) != 0) state.counters[name] = per_digit(name);
  }
}
BENCHMARK(CallsPerTypedDigit)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
