#include "console/journal.h"

#include <algorithm>
#include <cassert>

#include "console/editor.h"
#include "console/screen.h"

namespace {

using Kind = JournalEntry::Kind;

// Every line feed takes the cursor down a row, so what came before a row's start and at least this
// many line feeds can show on no screen: the tallest one has this many rows. Older entries go, once
// there are twice as many.
constexpr long kept_line_feeds = platform::largest_screen.row;

bool keeps_journal(const Console& console) {
  return console.keeps_journal && !console.stream_mode;
}

// Whether what comes after `entry` begins at the start of a row.
bool ends_row(const JournalEntry& entry) {
  switch (entry.kind) {
    case Kind::clear:
      return true;
    case Kind::text:
      return entry.line_end == LineEnd::yes || (!entry.text.empty() && entry.text.back() == '\n');
    case Kind::question:
      return entry.answered && entry.line_end == LineEnd::yes;
  }
  return false;
}

// The first entry whose output a screen of `rows` rows may still show: output that ended at a row's
// start and was followed by `rows` line feeds has scrolled out of sight.
std::size_t first_on_screen(const Journal& journal, long rows) {
  long line_feeds_after = 0;
  for (std::size_t index = journal.entries.size(); index-- > 0;) {
    line_feeds_after += journal.entries[index].line_feeds;
    if (index > 0 && line_feeds_after >= rows && ends_row(journal.entries[index - 1])) return index;
  }
  return 0;
}

// Drops what no screen can show, now and then, so that the journal stays small however long the
// program runs. The screen is written again from the first entry kept: from a clear_screen as it
// was, and otherwise from the bottom row, where the output that was dropped left the cursor (but
// after an answer shortened on the bottom rows).
void drop_unseen(Journal& journal) {
  if (journal.line_feeds < 2 * kept_line_feeds) return;
  const std::size_t first = first_on_screen(journal, kept_line_feeds);
  for (std::size_t index = 0; index < first; ++index)
    journal.line_feeds -= journal.entries[index].line_feeds;
  journal.entries.erase(journal.entries.begin(),
                        journal.entries.begin() + static_cast<long>(first));
}

void add(Console& console, JournalEntry entry) {
  assert(entry.line_feeds >= 0 && console.journal.line_feeds >= 0);
  console.journal.line_feeds += entry.line_feeds;
  console.journal.entries.push_back(std::move(entry));
  drop_unseen(console.journal);
}

// The text as it is written again: a bell takes no cell and sounds once, when it is first written.
std::string without_bells(std::string_view text) {
  std::string kept(text);
  std::erase(kept, '\a');
  return kept;
}

JournalEntry* open_question(Console& console) {
  std::vector<JournalEntry>& entries = console.journal.entries;
  if (entries.empty() || entries.back().kind != Kind::question || entries.back().answered)
    return nullptr;
  return &entries.back();
}

// One entry written again; the line editor's state when it is the question still being answered.
std::optional<EditState> write_again(Console& console, const JournalEntry& entry) {
  switch (entry.kind) {
    case Kind::clear:
      blank_text_area(console);
      return std::nullopt;
    case Kind::text:
      put_text(console, entry.text, entry.line_end);
      return std::nullopt;
    case Kind::question:
      break;
  }
  ask(console, entry.text, entry.suffix);
  if (entry.typed) {
    EditState state = begin_edit(console);
    for (const EditKey& key : entry.keys)
      edit_key(console, state, key);
    if (!entry.answered) return state;
    finish_edit(console, state);
  }
  if (entry.answered && entry.line_end == LineEnd::yes) put_text(console, "", LineEnd::yes);
  return std::nullopt;
}

}  // namespace

void note_clear(Console& console) {
  if (!keeps_journal(console)) return;
  // Nothing from before a clear can show again.
  console.journal = {};
  console.journal.entries.push_back({.kind = Kind::clear});
}

void note_text(Console& console, std::string_view text, LineEnd line_end) {
  if (!keeps_journal(console) || (text.empty() && line_end == LineEnd::no)) return;
  const auto line_feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  add(console, {.kind = Kind::text,
                .text = without_bells(text),
                .line_end = line_end,
                .line_feeds = line_feeds + (line_end == LineEnd::yes ? 1 : 0)});
}

void note_question(Console& console, std::string_view prompt, QuestionSuffix suffix,
                   LineEnd line_end, bool typed) {
  if (!keeps_journal(console)) return;
  add(console, {.kind = Kind::question,
                .text = without_bells(prompt),
                .suffix = suffix,
                .line_end = line_end,
                .typed = typed});
}

void note_key(Console& console, EditKey key) {
  if (JournalEntry* question = open_question(console)) question->keys.push_back(key);
}

void note_answered(Console& console) {
  JournalEntry* question = open_question(console);
  if (question == nullptr) return;
  question->answered = true;
  if (question->line_end == LineEnd::yes) {
    question->line_feeds = 1;
    ++console.journal.line_feeds;
  }
  drop_unseen(console.journal);
}

std::optional<EditState> take_resize(Console& console) {
  take_resized_screen(console, console.device->resized_screen(), console.keeps_journal);
  if (!keeps_journal(console)) return std::nullopt;

  const std::vector<JournalEntry>& entries = console.journal.entries;
  if (!entries.empty() && entries.front().kind != Kind::clear)
    set_cursor(console, screen_size(console).rows, 1, Visibility::keep);
  std::optional<EditState> open_answer;
  for (const JournalEntry& entry : entries)
    open_answer = write_again(console, entry);
  return open_answer;
}
