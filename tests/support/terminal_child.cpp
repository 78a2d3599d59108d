#include "tests/support/terminal_child.h"

#include <clocale>
#include <string>

#include "platform/terminal.h"
#include "tests/support/expected_screens.h"

using platform::Coord;

std::unique_ptr<PtySession> run_on_terminal(Coord size, bool unicode,
                                            const std::vector<Operations>& stages) {
  return PtySession::run_function(
      [&](ChildLink& link) {
        std::setlocale(LC_CTYPE, locale_name(unicode));
        platform::Terminal terminal;
        terminal.start();
        for (const Operations& stage : stages) {
          stage(terminal);
          terminal.present();
          link.report();
        }
        link.wait_for_go();
        return 0;
      },
      PtyOptions::sized(size.column, size.row));
}

platform::MemoryConsole run_in_memory(Coord size, const std::vector<Operations>& stages) {
  platform::MemoryConsole model(size);
  for (const Operations& stage : stages)
    stage(model);
  return model;
}

void label_rows(platform::Device& device) {
  const platform::ScreenInfo info = *device.screen_info();
  for (int row = 0; row < info.size.row; ++row) {
    std::string text = std::to_string(row);
    text.insert(0, 1, 'r');
    text.push_back(' ');
    while (static_cast<int>(text.size()) < info.size.column)
      text.push_back(static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26));
    device.write_cells({0, row}, text, grey);
  }
}
