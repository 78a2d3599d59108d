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

// What a read does when a signal interrupts it.
enum class OnSignal { read_again, give_up };
// What read_some() returns for a read a signal interrupted, with OnSignal::give_up.
inline constexpr long read_interrupted = -2;

// Reads what is there, at most `room` bytes, waiting until there is something: returns how many, 0
// at the end of the data, or -1 when the read failed (errno tells why).
long read_some(int descriptor, char* into, std::size_t room,
               OnSignal on_signal = OnSignal::read_again);

}  // namespace platform
