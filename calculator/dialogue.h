// The calculator's dialogue: one calculation after another, each asking for rows, notes and ticks
// per row, writing where the notes fall and asking whether to go on.
#pragma once

#include "console/console.h"

// One calculation, from its empty line to the accepted yes/no answer. Returns on "Y"; on "N", or
// when the input has ended, it ends the program: with status 0 when the input ends at the yes/no
// question (the calculation was done), with status 1 when it ends while a number is asked for.
void run_calculation(Console& console);

// Ends the process with exit status 0, writing nothing on the way out.
[[noreturn]] void end_program();

// The input ended before the calculation was done: one line on standard error says so, and the
// process ends with exit status 1. Standard output gets nothing more.
[[noreturn]] void end_program_unfinished();
