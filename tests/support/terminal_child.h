// Device operations run on a real Terminal in a child on a pseudo-terminal, next to the same
// operations on a screen in memory.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/memory_console.h"
#include "platform/platform.h"
#include "tests/support/pty_session.h"

using Operations = std::function<void(platform::Device&)>;

inline constexpr platform::Attribute grey = platform::default_attribute;

// Runs the stages on a Terminal in a child on a terminal of `size`; after each stage the terminal
// is brought up to date and the child reports, and at the end it stays until released (or killed
// with the session), so that nothing else reaches the screen.
std::unique_ptr<PtySession> run_on_terminal(platform::Coord size, bool unicode,
                                            const std::vector<Operations>& stages);
// The same stages on a MemoryConsole.
platform::MemoryConsole run_in_memory(platform::Coord size, const std::vector<Operations>& stages);

// Every row of the screen filled with its own text: "r0 ....".
void label_rows(platform::Device& device);
