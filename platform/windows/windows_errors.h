// Windows errors told as errno values, so that the program's messages read the same everywhere.
#pragma once

namespace platform {

// The errno value for a GetLastError() value; EIO for one without a counterpart.
int errno_for_windows_error(unsigned long error);

}  // namespace platform
