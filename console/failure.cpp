/*
 * Keeps only the first standard-stream failure in the console record; later failures never replace
 * it.
 */
#include "console/failure.h"

void note_failure(Console& console, FailedStream stream, int error) {
  if (console.failure.stream == FailedStream::none) console.failure = {stream, error};
}

bool stream_failed(const Console& console) {
  return console.failure.stream != FailedStream::none;
}
