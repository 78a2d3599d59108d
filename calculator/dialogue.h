// The calculator's dialogue: one calculation after another, each asking for rows, notes and ticks
// per row, writing where the notes fall and asking whether to go on.
#pragma once

#include "console/console.h"

// What one calculation came to.
struct Outcome {
  enum class Kind {
    another,        // the answer y: the next calculation follows
    done,           // the answer n, or the input ended at "Another? (y/n) ": nothing is left to do
    input_ended,    // the input ended while a number was asked for: the calculation was not done
    input_failed,   // standard input could not be read
    output_failed,  // standard output could not be written
  };
  Kind kind = Kind::another;
  int error = 0;  // input_failed and output_failed: the error (an errno value)
};

// The start of the dialogue: a cleared screen and the title line.
void show_title(Console& console);

// One calculation, from its empty line to the accepted yes/no answer, or to the question that got
// no answer.
Outcome run_calculation(Console& console);

// The whole dialogue: the title, then calculations for as long as the answer is y; what the last
// one came to.
Outcome run_dialogue(Console& console);
