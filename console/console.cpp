#include "console/console.h"

#include "console/journal.h"
#include "console/screen.h"

// The calculator's own writes: each is noted in the journal, so that a screen of another size can
// be written again.

void clear_screen(Console& console) {
  start_console(console);
  note_clear(console);
  blank_text_area(console);
}

void write_text(Console& console, std::string_view text, LineEnd line_end) {
  start_console(console);
  note_text(console, text, line_end);
  put_text(console, text, line_end);
}

int finish_output(Console& console) {
  if (!console.started) return 0;
  send_cursor(console);
  return console.device->finish();
}
