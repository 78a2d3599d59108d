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
// at the end of the data, or -1 when the read failed (errno tells why).
long read_some(int descriptor, char* into, std::size_t room);

// Output that cannot be written leaves the program nothing to do, and its status must not say
// success: names the error on standard error ("tuplets: cannot write output: ...") and ends the
// process with status 1. It ends by exit(), so that what is registered with atexit (putting the
// terminal back) still runs.
[[noreturn]] void end_for_failed_output(int error);

}  // namespace platform
