// Types for a program on this console and reads back what the console shows: the screen tests of
// the Windows build. Starts the program on the console it runs in, writes key events into the
// console's input, and checks the screen buffer, as a script says. Run as
//
//   console_driver SCRIPT REPORT PROGRAM [ARGUMENT...]
//
// The report file gets every failure and a copy of the screen, and ends with "passed" or "failed".
// The driver's own standard streams play no part: the program gets the console itself as its
// standard input and output.
//
// Script lines (blank lines and lines starting with # are skipped):
//   type TEXT           each character as a key press and release
//   repeat N TEXT       TEXT typed N times, all in one write
//   key NAME...         named keys (see named_keys below)
//   keypad DIGIT on|off a keypad key with NumLock on (its digit) or off (a grey key)
//   alt-keypad DIGITS   Alt held, the digits on the keypad, Alt released
//   unrepeated TEXT     key presses with a repeat count of 0
//   row N TEXT          window row N (from 0) reads TEXT, trailing blanks dropped; waited for
//   cursor COLUMN ROW   the cursor stands there in the window (from 0); waited for
//   ctrl-c              Ctrl+C sent to the console's processes (the driver ignores it)
//   exits CODE          the program ends with this status (decimal or 0x...); waited for
//   ends                the program ends, whatever its status (noted in the report); waited for
//   running MS          the program is still running after MS milliseconds
//   hold                the keys of the lines that follow are kept, until
//   send                writes them all at once, as keys typed ahead of the program
//   sleep MS
//   dump                a copy of the screen into the report
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Driver {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION program{};
  std::ofstream report;
  int line_number = 0;
  bool failed = false;
  bool holding = false;
  std::vector<INPUT_RECORD> held;
};

constexpr DWORD patience_ms = 20000;

void fail(Driver& driver, const std::string& what) {
  driver.report << "line " << driver.line_number << ": " << what << "\n";
  driver.failed = true;
}

std::vector<std::string> window_rows(Driver& driver) {
  std::vector<std::string> rows;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(driver.output, &info)) return rows;
  const int width = info.dwSize.X;
  for (int row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    std::string text(static_cast<std::size_t>(width), ' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(driver.output, text.data(), static_cast<DWORD>(width),
                                {0, static_cast<SHORT>(row)}, &read);
    text.resize(read);
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

void dump(Driver& driver) {
  driver.report << "--- screen\n";
  for (const std::string& row : window_rows(driver))
    driver.report << "|" << row << "\n";
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(driver.output, &info))
    driver.report << "--- cursor " << info.dwCursorPosition.X << " "
                  << info.dwCursorPosition.Y - info.srWindow.Top << "\n";
}

// Waits until `holds` says yes, looking every 20 ms.
template <typename Check>
bool wait_until(Check holds, DWORD patience = patience_ms) {
  const ULONGLONG until = GetTickCount64() + patience;
  for (;;) {
    if (holds()) return true;
    if (GetTickCount64() >= until) return false;
    Sleep(20);
  }
}

INPUT_RECORD key_record(bool down, WORD virtual_key, WORD scan_code, char character, DWORD state,
                        WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = virtual_key;
  key.wVirtualScanCode = scan_code;
  key.uChar.AsciiChar = character;
  key.dwControlKeyState = state;
  return record;
}

void press(std::vector<INPUT_RECORD>& events, WORD virtual_key, WORD scan_code, char character,
           DWORD state, WORD repeat = 1) {
  events.push_back(key_record(true, virtual_key, scan_code, character, state, repeat));
  events.push_back(key_record(false, virtual_key, scan_code, character, state));
}

// The PC keyboard's scan codes of the keys that type these characters (US layout).
WORD scan_code_of(char c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const WORD first[] = {0x02, 0x10, 0x1E, 0x2C};
  const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i] != '\0'; ++i) {
      if (rows[r][i] == lower) return static_cast<WORD>(first[r] + i);
    }
  }
  if (c == ' ') return 0x39;
  return 0;
}

WORD virtual_key_of(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return static_cast<WORD>(c);
  return 0;
}

void type_text(std::vector<INPUT_RECORD>& events, const std::string& text, WORD repeat = 1) {
  for (const char c : text) {
    const DWORD state = c >= 'A' && c <= 'Z' ? SHIFT_PRESSED : 0;
    press(events, virtual_key_of(c), scan_code_of(c), c, state, repeat);
  }
}

struct NamedKey {
  const char* name;
  WORD virtual_key;
  WORD scan_code;
  char character;
  DWORD state;
};

const NamedKey named_keys[] = {
    {"Enter", VK_RETURN, 0x1C, '\r', 0},
    {"KeypadEnter", VK_RETURN, 0x1C, '\r', ENHANCED_KEY},
    {"CtrlEnter", VK_RETURN, 0x1C, '\n', LEFT_CTRL_PRESSED},
    {"Esc", VK_ESCAPE, 0x01, 0x1B, 0},
    {"Tab", VK_TAB, 0x0F, '\t', 0},
    {"ShiftTab", VK_TAB, 0x0F, '\t', SHIFT_PRESSED},
    {"Backspace", VK_BACK, 0x0E, '\b', 0},
    {"Left", VK_LEFT, 0x4B, 0, ENHANCED_KEY},
    {"Right", VK_RIGHT, 0x4D, 0, ENHANCED_KEY},
    {"Up", VK_UP, 0x48, 0, ENHANCED_KEY},
    {"Down", VK_DOWN, 0x50, 0, ENHANCED_KEY},
    {"Home", VK_HOME, 0x47, 0, ENHANCED_KEY},
    {"End", VK_END, 0x4F, 0, ENHANCED_KEY},
    {"Delete", VK_DELETE, 0x53, 0, ENHANCED_KEY},
    {"Insert", VK_INSERT, 0x52, 0, ENHANCED_KEY},
    {"PageUp", VK_PRIOR, 0x49, 0, ENHANCED_KEY},
    {"PageDown", VK_NEXT, 0x51, 0, ENHANCED_KEY},
    {"CtrlLeft", VK_LEFT, 0x4B, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED},
    {"CtrlRight", VK_RIGHT, 0x4D, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED},
    {"F1", VK_F1, 0x3B, 0, 0},
    {"F12", VK_F12, 0x58, 0, 0},
    {"AltQ", 'Q', 0x10, 'q', LEFT_ALT_PRESSED},
    {"Alt1", '1', 0x02, '1', LEFT_ALT_PRESSED},
    {"AltEnter", VK_RETURN, 0x1C, '\r', LEFT_ALT_PRESSED},
    {"CtrlD", 'D', 0x20, 0x04, LEFT_CTRL_PRESSED},
    {"CtrlZ", 'Z', 0x2C, 0x1A, LEFT_CTRL_PRESSED},
};

// The keypad keys: digit, its grey key's virtual key, scan code.
struct KeypadKey {
  WORD grey_key;
  WORD scan_code;
};
const KeypadKey keypad_keys[] = {
    {VK_INSERT, 0x52}, {VK_END, 0x4F},  {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_LEFT, 0x4B},
    {VK_CLEAR, 0x4C},  {VK_RIGHT, 0x4D}, {VK_HOME, 0x47}, {VK_UP, 0x48},   {VK_PRIOR, 0x49},
};

bool write_events(Driver& driver, const std::vector<INPUT_RECORD>& events) {
  std::size_t done = 0;
  while (done < events.size()) {
    DWORD written = 0;
    if (!WriteConsoleInputA(driver.input, events.data() + done,
                            static_cast<DWORD>(events.size() - done), &written) ||
        written == 0) {
      fail(driver, "WriteConsoleInputA failed");
      return false;
    }
    done += written;
  }
  return true;
}

DWORD exit_code(Driver& driver) {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(driver.program.hProcess, &code);
  return code;
}

void run_line(Driver& driver, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  std::vector<INPUT_RECORD> events;

  if (command == "type") {
    type_text(events, rest);
  } else if (command == "unrepeated") {
    type_text(events, rest, 0);
  } else if (command == "repeat") {
    std::istringstream parts(rest);
    int times = 0;
    std::string text;
    parts >> times >> text;
    for (int i = 0; i < times; ++i)
      type_text(events, text);
  } else if (command == "key") {
    std::istringstream names(rest);
    std::string name;
    while (names >> name) {
      bool found = false;
      for (const NamedKey& key : named_keys) {
        if (name != key.name) continue;
        press(events, key.virtual_key, key.scan_code, key.character, key.state);
        found = true;
      }
      if (!found) fail(driver, "no key named " + name);
    }
  } else if (command == "keypad") {
    std::istringstream parts(rest);
    int digit = 0;
    std::string num_lock;
    parts >> digit >> num_lock;
    const KeypadKey& key = keypad_keys[digit % 10];
    if (num_lock == "on") {
      press(events, static_cast<WORD>(VK_NUMPAD0 + digit), key.scan_code,
            static_cast<char>('0' + digit), NUMLOCK_ON);
    } else {
      press(events, key.grey_key, key.scan_code, 0, 0);
    }
  } else if (command == "alt-keypad") {
    const DWORD held = LEFT_ALT_PRESSED | NUMLOCK_ON;
    events.push_back(key_record(true, VK_MENU, 0x38, 0, held));
    for (const char c : rest) {
      const int digit = c - '0';
      press(events, static_cast<WORD>(VK_NUMPAD0 + digit), keypad_keys[digit].scan_code, 0, held);
    }
    events.push_back(key_record(false, VK_MENU, 0x38, 0, NUMLOCK_ON));
  } else if (command == "row") {
    std::istringstream parts(rest);
    int row = 0;
    parts >> row;
    std::string text;
    std::getline(parts, text);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    const bool shown = wait_until(
        [&] {
          const std::vector<std::string> rows = window_rows(driver);
          return row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)] == text;
        });
    if (!shown) {
      fail(driver, "row " + std::to_string(row) + " is not \"" + text + "\"");
      dump(driver);
    }
  } else if (command == "cursor") {
    std::istringstream parts(rest);
    int column = 0;
    int row = 0;
    parts >> column >> row;
    const bool there = wait_until(
        [&] {
          CONSOLE_SCREEN_BUFFER_INFO info;
          return GetConsoleScreenBufferInfo(driver.output, &info) &&
                 info.dwCursorPosition.X == column &&
                 info.dwCursorPosition.Y - info.srWindow.Top == row;
        });
    if (!there) {
      fail(driver, "the cursor is not at " + rest);
      dump(driver);
    }
  } else if (command == "ctrl-c") {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) fail(driver, "GenerateConsoleCtrlEvent failed");
  } else if (command == "exits") {
    const DWORD expected = static_cast<DWORD>(std::strtoul(rest.c_str(), nullptr, 0));
    if (WaitForSingleObject(driver.program.hProcess, patience_ms) != WAIT_OBJECT_0) {
      fail(driver, "the program is still running");
      dump(driver);
    } else if (exit_code(driver) != expected) {
      char text[64];
      std::snprintf(text, sizeof text, "the program ended with status 0x%lx",
                    static_cast<unsigned long>(exit_code(driver)));
      fail(driver, text);
      dump(driver);
    }
  } else if (command == "ends") {
    if (WaitForSingleObject(driver.program.hProcess, patience_ms) != WAIT_OBJECT_0) {
      fail(driver, "the program is still running");
      dump(driver);
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "ended with status 0x%lx\n",
                    static_cast<unsigned long>(exit_code(driver)));
      driver.report << text;
    }
  } else if (command == "running") {
    if (WaitForSingleObject(driver.program.hProcess, static_cast<DWORD>(std::atoi(rest.c_str()))) !=
        WAIT_TIMEOUT)
      fail(driver, "the program has ended");
  } else if (command == "hold") {
    driver.holding = true;
  } else if (command == "send") {
    driver.holding = false;
    events.swap(driver.held);
  } else if (command == "sleep") {
    Sleep(static_cast<DWORD>(std::atoi(rest.c_str())));
  } else if (command == "dump") {
    dump(driver);
  } else {
    fail(driver, "unknown command " + command);
  }
  if (driver.holding) {
    driver.held.insert(driver.held.end(), events.begin(), events.end());
  } else if (!events.empty()) {
    write_events(driver, events);
  }
}

std::string quoted(const std::string& argument) {
  if (argument.find_first_of(" \t\"") == std::string::npos && !argument.empty()) return argument;
  std::string text = "\"";
  for (const char c : argument) {
    if (c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: console_driver SCRIPT REPORT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  Driver driver;
  driver.report.open(argv[2], std::ios::binary);
  std::ifstream script(argv[1]);
  if (!script) {
    driver.report << "cannot read " << argv[1] << "\nfailed\n";
    return 1;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  driver.input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                             nullptr);
  driver.output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                              nullptr);
  if (driver.input == INVALID_HANDLE_VALUE || driver.output == INVALID_HANDLE_VALUE) {
    driver.report << "no console\nfailed\n";
    return 1;
  }
  std::string command_line;
  for (int i = 3; i < argc; ++i)
    command_line += (i > 3 ? " " : "") + quoted(argv[i]);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = driver.input;
  start.hStdOutput = driver.output;
  start.hStdError = driver.output;
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &driver.program)) {
    driver.report << "cannot start " << command_line << "\nfailed\n";
    return 1;
  }
  // Ctrl+C goes to every process on the console: it is meant for the program only. Set after the
  // start, since a child inherits it.
  SetConsoleCtrlHandler(nullptr, TRUE);
  std::string line;
  while (!driver.failed && std::getline(script, line)) {
    ++driver.line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    run_line(driver, line);
  }
  if (driver.failed) {
    TerminateProcess(driver.program.hProcess, 1);
  } else if (exit_code(driver) == STILL_ACTIVE) {
    dump(driver);
    TerminateProcess(driver.program.hProcess, 1);
  }
  driver.report << (driver.failed ? "failed" : "passed") << "\n";
  return driver.failed ? 1 : 0;
}
