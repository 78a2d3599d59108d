// Standard input as a stream of bytes, read through the buffer of the console record: one system
// call fills the buffer, the bytes are then taken one at a time, and exactly what is taken counts
// as consumed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/console_state.h"

// Takes the next byte (0 to 255) of the console's stream, or -1 at the end of the data. Once the
// end has been seen the stream is not read again. A read that fails, or a screen that cannot be
// shown, is noted as the console's failure and ends the data too. A screen resized while the input
// keeps the program waiting takes its new size at once.
int take_byte(Console& console);

// Gives back the byte just taken, so that the next take_byte delivers it again. After a take_byte
// that found the end of the data there is nothing to give back, and nothing happens.
void give_back(StreamSource& source);

// The console's stream as a source of characters, for the number syntax and for lines.
struct StreamChars {
  Console& console;
  int take() { return take_byte(console); }
  void put_back() { give_back(console.stream); }
};

// Takes the bytes up to the next line end (a line feed, or a carriage return with or without a line
// feed after it); the line end is consumed and not part of the text. A last line without a line end
// counts as a line. Only the first `kept` bytes are kept; the rest of a longer line is read past,
// so that a line of any length costs no more memory than that. No value when no byte at all was
// left.
std::optional<std::string> take_line(Console& console, std::size_t kept);
