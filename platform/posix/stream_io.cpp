/*
 * Writes a whole string and reads whatever is available from a descriptor, whether it blocks or
 * not: an interrupted call is retried, and one that is not ready sleeps in poll before retrying.
 * Failures come back as errno values.
 */
#include "platform/stream_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool not_ready(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Sleeps until the descriptor is ready for `events` (or has hung up). False when it cannot wait.
bool wait_until_ready(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  // A poll cut short by a signal counts as a wait, so the caller simply tries again.
  return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) {
      // A partial write drops only what went out; the loop sends the rest.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EINTR) {
    } else if (not_ready(errno)) {
      if (!wait_until_ready(descriptor, POLLOUT)) return errno;
    } else {
      return errno;
    }
  }
  return 0;
}

Transfer read_some(int descriptor, char* into, std::size_t room) {
  for (;;) {
    const ssize_t count = ::read(descriptor, into, room);
    if (count > 0) return {.count = static_cast<std::size_t>(count)};
    // A read of zero bytes is the end of input.
    if (count == 0) return {.stop = Stop::ended};
    if (errno == EINTR) continue;
    if (!not_ready(errno) || !wait_until_ready(descriptor, POLLIN))
      return {.stop = Stop::failed, .error = errno};
  }
}

}  // namespace platform
