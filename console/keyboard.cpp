#include "console/keyboard.h"

#include <cassert>
#include <cerrno>

#include "console/failure.h"

namespace {

constexpr int queue_capacity = KeyQueue::slots - 1;

int queued(const KeyQueue& queue) {
  assert(queue.oldest >= 0 && queue.oldest < KeyQueue::slots && queue.next_free >= 0 &&
         queue.next_free < KeyQueue::slots);
  return (queue.next_free - queue.oldest + KeyQueue::slots) % KeyQueue::slots;
}

// Once the queue has run out, moves waiting keys into it, as many as it has room for; the rest wait
// at the keyboard, so that nothing typed or pasted is lost.
void poll_keyboard(Console& console) {
  KeyQueue& queue = console.keys;
  // Keys already queued come first anyway; asking the keyboard again only once they have been
  // taken costs a paste one system call per queueful, not two per key.
  if (console.keyboard_gone || queued(queue) > 0) return;
  const int room = queue_capacity - queued(queue);
  std::array<platform::KeyCode, queue_capacity> arrived;
  const int count = console.device->read_keys(arrived.data(), room);
  if (count < 0) {
    console.keyboard_gone = true;
    if (errno != 0) note_failure(console, FailedStream::input, errno);
    return;
  }
  for (int i = 0; i < count; ++i) {
    queue.codes[static_cast<std::size_t>(queue.next_free)] = arrived[static_cast<std::size_t>(i)];
    queue.next_free = (queue.next_free + 1) % KeyQueue::slots;
  }
}

}  // namespace

bool key_waiting(Console& console) {
  poll_keyboard(console);
  return queued(console.keys) > 0;
}

std::optional<platform::KeyCode> take_key(Console& console) {
  poll_keyboard(console);
  KeyQueue& queue = console.keys;
  if (queued(queue) == 0) return std::nullopt;
  const platform::KeyCode code = queue.codes[static_cast<std::size_t>(queue.oldest)];
  queue.oldest = (queue.oldest + 1) % KeyQueue::slots;
  return code;
}
