/* The least a console program does to echo what is typed: it writes the prompt, then reads key
 * events one at a time and writes each character at the cursor; q ends it. The yardstick of
 * bench/windows_typing.sh. */
#include <windows.h>

int main(void) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done = 0;
  WriteConsoleA(output, "Rows? ", 6, &done, NULL);
  for (;;) {
    INPUT_RECORD event;
    if (!ReadConsoleInputA(input, &event, 1, &done)) return 1;
    if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) continue;
    const char character = event.Event.KeyEvent.uChar.AsciiChar;
    if (character == 'q') return 0;
    if (character != 0) WriteConsoleA(output, &character, 1, &done, NULL);
  }
}
