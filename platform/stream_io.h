// Standard input and output as plain byte streams on POSIX descriptors. A parent may have left a
// descriptor non-blocking (O_NONBLOCK): a stream that is not ready yet is waited for, never taken
// as an end or a failure, so that nothing is lost.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Writes all of `bytes` to `descriptor`: a partial write goes on with the rest, an interrupted one
// is repeated, and a descriptor that takes nothing now is waited for. Returns 0 once everything is
// written, else the errno of the write that failed.
int write_all(int descriptor, std::string_view bytes);

// Reads what is there, at most `room` bytes, waiting until there is something: returns how many, 0
// at the end of the data, or -1 when the read failed (errno tells why). A read a signal interrupts
// is made again.
long read_some(int descriptor, char* into, std::size_t room);

}  // namespace platform
