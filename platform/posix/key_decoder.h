// Turns the bytes a terminal sends for keys into key codes, one byte at a time, so that a key whose
// bytes arrive in several reads decodes exactly as if read at once.
//
// Pure: no I/O and no clock. Esc alone and Esc starting a sequence look the same until the next
// byte, and the bytes of one key can come apart on the way, so the caller keeps the time: while
// decode_pending says a key is unfinished, it waits for the next byte no longer than
// quiet_time_remaining says, and when that comes to 0 with no byte it calls decode_quiet. The wait
// is short after a lone Esc and long once the key is more than that.
//
// Every byte fed gives at most one code, and broken input never swallows the byte that broke it:
// a reader that takes no more bytes than it has room for codes loses nothing typed.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/platform.h"

namespace platform {

// How long the keyboard must stay quiet after a lone Esc before it counts as the Esc key. A
// terminal writes a key's whole sequence at once, and the byte after Esc almost always comes with
// it; a person rarely types Esc and another key this close together, and Esc must act at once.
inline constexpr int escape_quiet_ms = 50;

// How long the rest of a key is waited for once it is more than a lone Esc: after Esc [ or Esc O,
// anywhere inside a sequence, after Esc Esc (rxvt's Alt before a key's sequence), and inside a
// character of several bytes. A loaded machine or a slow network link can hold the rest back for
// a good part of a second, and giving up early would type it as characters. A byte that cannot
// continue the key ends the wait at once and counts as typed, so the wait delays only the keys
// that end where a longer one could go on: Alt+[, Alt+O and Alt+Esc, none of which edits.
inline constexpr int sequence_quiet_ms = 1000;

// Parameter and intermediate bytes kept of one escape sequence; longer sequences are dropped whole.
inline constexpr std::size_t max_sequence_bytes = 16;

enum class KeyDecoderState : unsigned char {
  ground,             // between keys
  escape,             // after Esc
  escape_escape,      // after Esc Esc: Alt+Esc, or Alt with a key that sends a sequence
  control_sequence,   // after Esc [
  console_function,   // after Esc [ [, the Linux console's F1 to F5
  single_shift,       // after Esc O
  utf8_continuation,  // inside a character of two to four bytes
};

struct KeyDecoder {
  // Settings.
  bool utf8 = false;                        // characters arrive in UTF-8; otherwise one byte each
  unsigned char erase_character = 0;        // a further byte for Backspace; 0 when there is none
  unsigned char end_of_file_character = 0;  // the byte for key_end_of_input; 0 when there is none

  // The key in progress.
  KeyDecoderState state = KeyDecoderState::ground;
  bool alt = false;  // an Esc came first: the key was typed with Alt

  // A UTF-8 character: its bits so far, the bytes still to come and the range the next must be in.
  char32_t character = 0;
  int continuation_bytes = 0;
  unsigned char next_low = 0x80;
  unsigned char next_high = 0xBF;

  // An escape sequence: its parameter and intermediate bytes.
  std::array<unsigned char, max_sequence_bytes> sequence{};
  std::size_t sequence_length = 0;
  bool sequence_too_long = false;
};

// utf8: the locale's character set is UTF-8. erase_character: the terminal's erase character,
// which gives Backspace like DEL and Ctrl+H do (ignored when it is 0, Esc, Enter or Ctrl+J, which
// the editor cannot do without, and, with utf8, a byte that is part of a character).
// end_of_file_character: the terminal's end-of-file character (Ctrl+D unless the user set another),
// which gives key_end_of_input; honoured only when it is a control byte that no editing key needs
// (not Backspace, Tab, Ctrl+J, Enter, Esc or the erase character).
KeyDecoder make_key_decoder(bool utf8, unsigned char erase_character,
                            unsigned char end_of_file_character);

// Feeds one byte; gives the code of the key it completes, if any.
std::optional<KeyCode> decode_byte(KeyDecoder& decoder, unsigned char byte);

// No byte followed within the key's quiet time (quiet_time_remaining came to 0): finishes the key
// in progress. A lone Esc gives Esc (27), Esc Esc gives Alt+Esc, Esc [ and Esc O alone give Alt+[
// and Alt+O, and any other unfinished sequence or character gives nothing.
std::optional<KeyCode> decode_quiet(KeyDecoder& decoder);

// Whether a key is unfinished, so that the caller should call decode_quiet after the quiet time.
bool decode_pending(const KeyDecoder& decoder);

// Milliseconds still to wait before the unfinished key must be finished by decode_quiet, when the
// last byte came `since_last_byte` ago: none when no key is unfinished, 0 once the quiet time is
// over. The quiet time is escape_quiet_ms for a lone Esc and sequence_quiet_ms for any other
// unfinished key. Rounded up, so that a wait for it does not end just before the time; with
// `since_last_byte` 0 it is the whole wait, for a reader that blocks right after a read.
std::optional<int> quiet_time_remaining(const KeyDecoder& decoder,
                                        std::chrono::steady_clock::duration since_last_byte);

}  // namespace platform
