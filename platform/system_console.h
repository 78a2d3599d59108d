// The platform console of the system the program is built for.
#pragma once

#ifdef _WIN32
#include "platform/windows/windows_console.h"
namespace platform {
using SystemConsole = WindowsConsole;
}
#else
#include "platform/posix/terminal.h"
namespace platform {
using SystemConsole = Terminal;
}
#endif
