// Standard streams as plain bytes on Windows: the descriptors 0, 1 and 2 stand for the standard
// handles, which are written and read as they are, with no text-mode translation of line ends. A
// console among them is written as text: the bytes are read as UTF-8.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stream_io.h"
#include "platform/windows/windows_errors.h"

namespace platform {
namespace {

HANDLE standard_handle(int descriptor) {
  switch (descriptor) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return nullptr;
  }
}

constexpr std::size_t largest_call = std::size_t{1} << 30;

bool is_directory(HANDLE handle) {
  FILE_STANDARD_INFO info;
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
         info.Directory;
}

// A console shows characters, not bytes: what the program writes on a stream is UTF-8 (a message
// may name an argument with any character in it), and the console is given those characters.
int write_console_text(HANDLE console, std::string_view text) {
  const int size = static_cast<int>(std::min(text.size(), largest_call));
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring characters(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, characters.data(), length);
  std::wstring_view rest = characters;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
      return errno_for_windows_error(GetLastError());
    rest.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int errno_for_windows_error(unsigned long error) {
  switch (error) {
    // A pipe whose reader has gone: Windows says it is broken, being closed, or not connected.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

int write_all(int descriptor, std::string_view bytes) {
  const HANDLE handle = standard_handle(descriptor);
  if (DWORD mode = 0; !bytes.empty() && GetConsoleMode(handle, &mode))
    return write_console_text(handle, bytes);
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto asked = static_cast<DWORD>(std::min(bytes.size(), largest_call));
    if (!WriteFile(handle, bytes.data(), asked, &written, nullptr))
      return errno_for_windows_error(GetLastError());
    bytes.remove_prefix(written);
  }
  return 0;
}

Transfer read_some(int descriptor, char* into, std::size_t room) {
  const HANDLE handle = standard_handle(descriptor);
  DWORD read = 0;
  const auto asked = static_cast<DWORD>(std::min(room, largest_call));
  if (ReadFile(handle, into, asked, &read, nullptr)) {
    if (read == 0 && asked > 0) return {.stop = Stop::ended};
    return {.count = read};
  }
  const DWORD error = GetLastError();
  // The writing end of a pipe was closed: the end of the data.
  if (error == ERROR_BROKEN_PIPE) return {.stop = Stop::ended};
  // A directory cannot be read, which Windows words as a function the handle does not have.
  if (is_directory(handle)) return {.stop = Stop::failed, .error = EISDIR};
  return {.stop = Stop::failed, .error = errno_for_windows_error(error)};
}

}  // namespace platform
