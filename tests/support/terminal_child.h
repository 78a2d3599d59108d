// A real Terminal in a child: the child's set-up written once, and Device operations run there
// next to the same operations on a screen in memory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/memory_console.h"
#include "platform/platform.h"
#include "platform/posix/terminal.h"
#include "tests/support/pty_session.h"

using Operations = std::function<void(platform::Device&)>;

inline constexpr platform::Attribute grey = platform::default_attribute;

// The set-up every child that drives a Terminal shares: the locale (UTF-8, or C for the plain
// glyphs), then a Terminal on the child's standard streams, started. Gives body's result; the
// Terminal puts the terminal back when body returns.
int on_started_terminal(bool unicode, const std::function<int(platform::Terminal&)>& body);

// What such a child does on a pseudo-terminal; its result is the child's exit status.
using TerminalChild = std::function<int(platform::Terminal&, ChildLink&)>;
// `body` on a started Terminal in a child on a pseudo-terminal, as PtySession::run_function.
std::unique_ptr<PtySession> run_terminal_child(const TerminalChild& body, const PtyOptions& options,
                                               bool unicode = true);

// Runs the stages on a Terminal in a child on a terminal of `size` (with `settings`, or the
// system's defaults); after each stage the terminal is brought up to date and the child reports,
// and at the end it stays until released (or killed with the session), so that nothing else
// reaches the screen.
std::unique_ptr<PtySession> run_on_terminal(platform::Coord size, bool unicode,
                                            const std::vector<Operations>& stages,
                                            const std::optional<termios>& settings = {});
// The same stages on a MemoryConsole.
platform::MemoryConsole run_in_memory(platform::Coord size, const std::vector<Operations>& stages);

// Every row of a screen of `size` filled with its own text: "r0 ....".
void label_rows(platform::Device& device, platform::Coord size);
