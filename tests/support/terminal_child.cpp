/*
 * Runs Device operations on a real Terminal in a child on a pseudo-terminal and on a
 * MemoryConsole, so a test can compare the two. on_started_terminal sets the locale and starts the
 * Terminal, run_terminal_child runs that inside a PtySession child, and run_on_terminal drives
 * stages through it, presenting and reporting after each.
 */
#include "tests/support/terminal_child.h"

#include <clocale>
#include <string>

#include "tests/support/expected_screens.h"

using platform::Coord;

int on_started_terminal(bool unicode, const std::function<int(platform::Terminal&)>& body) {
  // Set first, so the locale is in force before the Terminal is built and started.
  std::setlocale(LC_CTYPE, locale_name(unicode));
  platform::Terminal terminal;
  terminal.start();
  return body(terminal);
}

std::unique_ptr<PtySession> run_terminal_child(const TerminalChild& body, const PtyOptions& options,
                                               bool unicode) {
  return PtySession::run_function(
      [&](ChildLink& link) {
        return on_started_terminal(
            unicode, [&](platform::Terminal& terminal) { return body(terminal, link); });
      },
      options);
}

std::unique_ptr<PtySession> run_on_terminal(Coord size, bool unicode,
                                            const std::vector<Operations>& stages,
                                            const std::optional<termios>& settings) {
  PtyOptions options = PtyOptions::sized(size.column, size.row);
  options.settings = settings;
  return run_terminal_child(
      [&](platform::Terminal& terminal, ChildLink& link) {
        for (const Operations& stage : stages) {
          stage(terminal);
          // Presenting before reporting means the parent, woken by the report, finds this stage on
          // the screen.
          terminal.present();
          link.report();
        }
        link.wait_for_go();
        return 0;
      },
      options, unicode);
}

platform::MemoryConsole run_in_memory(Coord size, const std::vector<Operations>& stages) {
  platform::MemoryConsole model(size);
  for (const Operations& stage : stages)
    stage(model);
  return model;
}

void label_rows(platform::Device& device, Coord size) {
  for (int row = 0; row < size.row; ++row) {
    std::string text = std::to_string(row);
    text.insert(0, 1, 'r');
    text.push_back(' ');
    while (static_cast<int>(text.size()) < size.column)
      text.push_back(static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26));
    device.write_cells({0, row}, text, grey);
  }
}
