/*
 * Console rows as text without trailing blanks, for comparing screens.
 */
#include "tests/support/screen_rows.h"

Rows trimmed(Rows rows) {
  for (std::string& row : rows)
    row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

Rows screen_rows(const platform::MemoryConsole& screen) {
  Rows rows;
  for (int row = 0; row < screen.size().row; ++row)
    rows.push_back(screen.row_text(row));
  return trimmed(rows);
}
