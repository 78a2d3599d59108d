#include "console/keyboard.h"

#include <cassert>

#include "console/failure.h"
#include "console/screen.h"

namespace {

constexpr int queue_capacity = KeyQueue::slots - 1;

int queued(const KeyQueue& queue) {
  assert(queue.oldest >= 0 && queue.oldest < KeyQueue::slots && queue.next_free >= 0 &&
         queue.next_free < KeyQueue::slots);
  return (queue.next_free - queue.oldest + KeyQueue::slots) % KeyQueue::slots;
}

// Once the queue has run out, waits for keys and moves them into it, as many as it has room for;
// the rest wait at the keyboard, so that nothing typed or pasted is lost. Keys already queued come
// first anyway: asking the keyboard again only once they have been taken costs a paste one call
// per queueful, not one per key.
platform::Stop poll_keyboard(Console& console) {
  KeyQueue& queue = console.keys;
  assert(queued(queue) == 0);
  std::array<platform::KeyCode, queue_capacity> arrived;
  send_cursor(console);  // the screen shows while the program waits
  const platform::Transfer read = console.device->read_keys(arrived.data(), queue_capacity);
  if (read.stop == platform::Stop::failed) note_failure(console, FailedStream::input, read.error);
  if (read.stop == platform::Stop::screen_failed)
    note_failure(console, FailedStream::output, read.error);
  for (std::size_t i = 0; i < read.count; ++i) {
    queue.codes[static_cast<std::size_t>(queue.next_free)] = arrived[i];
    queue.next_free = (queue.next_free + 1) % KeyQueue::slots;
  }
  return read.stop;
}

}  // namespace

TakenKey take_key(Console& console) {
  KeyQueue& queue = console.keys;
  if (queued(queue) == 0 && poll_keyboard(console) == platform::Stop::resized)
    return {.key = std::nullopt, .resized = true};
  if (queued(queue) == 0) return {};
  const platform::KeyCode code = queue.codes[static_cast<std::size_t>(queue.oldest)];
  queue.oldest = (queue.oldest + 1) % KeyQueue::slots;
  return {.key = code};
}
