// Types digits for a program on this console and times how soon the console shows them: the
// typing benchmark of the Windows build (bench/windows_typing.sh). Starts the program on the
// console it runs in, waits for its prompt "Rows? ", then either
//   one COUNT     types COUNT digits one at a time, each once the one before shows (the digit in
//                 its cell, the cursor after it): milliseconds for them all
//   ahead COUNT   writes COUNT digits into the console's input at once, as keys typed ahead: the
//                 milliseconds until the last shows, the cursor after it
// and writes the figure on one line to the report file, then ends the program.
//
//   typing_driver MODE COUNT REPORT PROGRAM
//
// The screen is read back with the console's own calls every millisecond or so, the same way for
// every program, so that the figures of two programs compare.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HANDLE console_input;
HANDLE console_output;

INPUT_RECORD digit_key(bool down, char digit) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = static_cast<WORD>(digit);
  key.wVirtualScanCode = static_cast<WORD>(digit == '0' ? 0x0B : 0x02 + (digit - '1'));
  key.uChar.AsciiChar = digit;
  return record;
}

void write_keys(const std::vector<INPUT_RECORD>& events) {
  std::size_t at = 0;
  while (at < events.size()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(events.size() - at, 4096));
    if (!WriteConsoleInputA(console_input, events.data() + at, count, &written) || written == 0)
      std::exit(3);
    at += written;
  }
}

CONSOLE_SCREEN_BUFFER_INFO screen() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console_output, &info);
  return info;
}

char cell(COORD at) {
  char byte = 0;
  DWORD read = 0;
  ReadConsoleOutputCharacterA(console_output, &byte, 1, at, &read);
  return byte;
}

// Waits until the cursor stands on `cursor` and the cell before it holds `shown`; false after 60 s.
bool wait_until_shown(COORD cursor, char shown, SHORT width) {
  const COORD before = cursor.X > 0 ? COORD{static_cast<SHORT>(cursor.X - 1), cursor.Y}
                                    : COORD{static_cast<SHORT>(width - 1),
                                            static_cast<SHORT>(cursor.Y - 1)};
  const ULONGLONG until = GetTickCount64() + 60000;
  for (;;) {
    const COORD at = screen().dwCursorPosition;
    if (at.X == cursor.X && at.Y == cursor.Y && cell(before) == shown) return true;
    if (GetTickCount64() > until) return false;
    Sleep(1);
  }
}

double milliseconds_since(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: typing_driver one|ahead COUNT REPORT PROGRAM\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int count = std::atoi(argv[2]);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  console_input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                              nullptr);
  console_output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr);
  std::FILE* report = std::fopen(argv[3], "w");
  if (report == nullptr || console_input == INVALID_HANDLE_VALUE) return 2;
  std::string command_line = std::string("\"") + argv[4] + "\"";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = console_input;
  start.hStdOutput = console_output;
  start.hStdError = console_output;
  PROCESS_INFORMATION program{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &program)) {
    std::fprintf(report, "cannot start %s\n", argv[4]);
    return 1;
  }
  // The prompt: the cursor after "Rows? ".
  const ULONGLONG until = GetTickCount64() + 60000;
  COORD prompt_end{};
  for (;;) {
    prompt_end = screen().dwCursorPosition;
    if (prompt_end.X >= 6 && cell({static_cast<SHORT>(prompt_end.X - 2), prompt_end.Y}) == '?')
      break;
    if (GetTickCount64() > until) {
      std::fprintf(report, "no prompt\n");
      TerminateProcess(program.hProcess, 1);
      return 1;
    }
    Sleep(10);
  }
  const CONSOLE_SCREEN_BUFFER_INFO info = screen();
  const SHORT width = info.dwSize.X;
  const int bottom = info.srWindow.Bottom;
  // Where the cursor stands after `typed` digits: row after row, the bottom row scrolling.
  const auto cursor_after = [&](int typed) {
    const int cell_index = prompt_end.Y * width + prompt_end.X + typed;
    return COORD{static_cast<SHORT>(cell_index % width),
                 static_cast<SHORT>(std::min(cell_index / width, bottom))};
  };
  const auto digit = [](int index) { return static_cast<char>('1' + index % 9); };

  LARGE_INTEGER started;
  QueryPerformanceCounter(&started);
  bool shown = true;
  if (mode == "one") {
    for (int i = 0; i < count && shown; ++i) {
      write_keys({digit_key(true, digit(i)), digit_key(false, digit(i))});
      shown = wait_until_shown(cursor_after(i + 1), digit(i), width);
    }
  } else {
    std::vector<INPUT_RECORD> events;
    for (int i = 0; i < count; ++i) {
      events.push_back(digit_key(true, digit(i)));
      events.push_back(digit_key(false, digit(i)));
    }
    write_keys(events);
    shown = wait_until_shown(cursor_after(count), digit(count - 1), width);
  }
  const double elapsed = milliseconds_since(started);
  if (shown) {
    std::fprintf(report, "%s %d %.1f\n", mode.c_str(), count, elapsed);
  } else {
    std::fprintf(report, "not shown\n");
  }
  std::fclose(report);
  TerminateProcess(program.hProcess, 0);
  WaitForSingleObject(program.hProcess, 10000);
  return shown ? 0 : 1;
}
