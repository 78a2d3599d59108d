#include "console/keyboard.h"

#include <cassert>

#include "console/failure.h"

namespace {

constexpr int queue_capacity = KeyQueue::slots - 1;

int queued(const KeyQueue& queue) {
  assert(queue.oldest >= 0 && queue.oldest < KeyQueue::slots && queue.next_free >= 0 &&
         queue.next_free < KeyQueue::slots);
  return (queue.next_free - queue.oldest + KeyQueue::slots) % KeyQueue::slots;
}

// Once the queue has run out, moves waiting keys into it, as many as it has room for; the rest wait
// at the keyboard, so that nothing typed or pasted is lost. False once the keyboard has gone.
bool poll_keyboard(Console& console) {
  KeyQueue& queue = console.keys;
  // Keys already queued come first anyway; asking the keyboard again only once they have been
  // taken costs a paste one system call per queueful, not two per key.
  if (queued(queue) > 0) return true;
  const int room = queue_capacity - queued(queue);
  std::array<platform::KeyCode, queue_capacity> arrived;
  const platform::Transfer read = console.device->read_keys(arrived.data(), room);
  if (read.stop == platform::Stop::failed) note_failure(console, FailedStream::input, read.error);
  for (std::size_t i = 0; i < read.count; ++i) {
    queue.codes[static_cast<std::size_t>(queue.next_free)] = arrived[i];
    queue.next_free = (queue.next_free + 1) % KeyQueue::slots;
  }
  return read.stop == platform::Stop::none || read.count > 0;
}

}  // namespace

TakenKey take_key(Console& console) {
  const bool keyboard_open = poll_keyboard(console);
  KeyQueue& queue = console.keys;
  if (queued(queue) == 0) return {.key = std::nullopt, .keyboard_gone = !keyboard_open};
  const platform::KeyCode code = queue.codes[static_cast<std::size_t>(queue.oldest)];
  queue.oldest = (queue.oldest + 1) % KeyQueue::slots;
  return {.key = code};
}
