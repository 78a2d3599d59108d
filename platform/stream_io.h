// Standard input and output as plain byte streams on POSIX descriptors. A parent may have left a
// descriptor non-blocking (O_NONBLOCK): a stream that is not ready yet is waited for, never taken
// as an end or a failure, so that nothing is lost.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Writes all of `bytes` to `descriptor`: a partial write goes on with the rest, an interrupted one
// is repeated, and a descriptor that takes nothing now is waited for. Returns 0 once everything is
// written, else the errno of the write that failed.
int write_all(int descriptor, std::string_view bytes);

// Reads what is there, at most `room` bytes, waiting until there is something: how many, the end of
// the data, or the failure. A read a signal interrupts is made again.
Transfer read_some(int descriptor, char* into, std::size_t room);

}  // namespace platform
