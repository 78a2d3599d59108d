// Starts a program with no standard input at all, as Windows can: its standard input handle is
// NULL, its standard output and error are this launcher's own. Run as
//
//   start_without_input PROGRAM [ARGUMENT...]
//
// and ends with the program's exit status, or 127 when it could not be started. The comparison
// with the POSIX build needs it for a closed standard input: Wine, started with descriptor 0
// closed, opens the current directory as descriptor 0 and hands the program that as its standard
// input, so a program started by Wine itself never sees its input closed.
#include <windows.h>

namespace {

// The rest of a command line after its first argument (the program's own name), as Windows
// splits it: a name in double quotes ends at the closing quote, any other at a blank.
const wchar_t* after_first_argument(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"')
      ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t')
      ++line;
  }
  while (*line == L' ' || *line == L'\t')
    ++line;
  return line;
}

}  // namespace

int main() {
  // The program's command line is ours without our own name: its arguments reach it exactly as
  // they reached us.
  const wchar_t* rest = after_first_argument(GetCommandLineW());
  const int length = lstrlenW(rest);
  if (length == 0) return 127;
  // CreateProcessW may write into the command line it is given.
  auto* command_line =
      static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t)));
  if (command_line == nullptr) return 127;
  lstrcpyW(command_line, rest);

  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION program{};
  if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &program))
    return 127;
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(program.hProcess, &status);
  CloseHandle(program.hThread);
  CloseHandle(program.hProcess);
  return static_cast<int>(status);
}
