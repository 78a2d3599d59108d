// Standard streams as plain bytes on Windows: the descriptors 0, 1 and 2 stand for the standard
// handles, which are written and read as they are, with no text-mode translation of line ends.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "platform/stream_io.h"
#include "platform/windows_errors.h"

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

}  // namespace

int errno_for_windows_error(unsigned long error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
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
  DWORD read = 0;
  const auto asked = static_cast<DWORD>(std::min(room, largest_call));
  if (ReadFile(standard_handle(descriptor), into, asked, &read, nullptr)) {
    if (read == 0 && asked > 0) return {.stop = Stop::ended};
    return {.count = read};
  }
  const DWORD error = GetLastError();
  // The writing end of a pipe was closed: the end of the data.
  if (error == ERROR_BROKEN_PIPE) return {.stop = Stop::ended};
  return {.stop = Stop::failed, .error = errno_for_windows_error(error)};
}

}  // namespace platform
