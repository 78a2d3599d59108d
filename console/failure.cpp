#include "console/failure.h"

void note_failure(Console& console, FailedStream stream, int error) {
  if (console.failure.stream == FailedStream::none) console.failure = {stream, error};
}

bool stream_failed(Console& console) {
  if (const int error = console.device->output_error())
    note_failure(console, FailedStream::output, error);
  return console.failure.stream != FailedStream::none;
}
