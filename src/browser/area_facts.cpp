/*
 * Sums up a run over an echo area in a note on the title row, and shows in the status line how
 * many messages hold the bar's line. Both drawing functions do nothing unless the area facts are
 * on. The count needs the marquee's first column and width, which the browser sets from the title
 * frame beforehand.
 */
#include "browser/area_facts.h"

#include <algorithm>

#include "browser/run.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr uint8_t NoteAttr = 0x0B;
constexpr int NoteRightColumn = 78;
constexpr int NoteLeftmostColumn = 20;  // clear of the program's title

std::string Counted(uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string AreaNote(const AreaFacts& area) {
  // The noun follows the total when reading stopped early: 1 of 5 gives "1 of 5 messages read".
  std::string note = area.stopped ? std::to_string(area.read) + " of " + Counted(area.total, "message", "messages")
                                  : Counted(area.read, "message", "messages");
  note += " read";
  if (area.onlyNew) note += ", " + Counted(area.leftOut, "line", "lines") + " left out";
  if (area.skipped) note += ", " + std::to_string(area.skipped) + " skipped";
  return note;
}

void ShowAreaNote(Run& run) {
  if (!run.area.on) return;
  const std::string note = AreaNote(run.area);
  for (int c = NoteLeftmostColumn; c <= NoteRightColumn; ++c) PutCell(run.machine, 0, c, ' ', NoteAttr);
  // The field has 59 columns; a longer note loses its beginning, so the counts at its end stay
  // visible.
  const int width = std::min<int>(static_cast<int>(note.size()), NoteRightColumn - NoteLeftmostColumn + 1);
  PutText(run.machine, 0, NoteRightColumn + 1 - width, note.substr(note.size() - static_cast<size_t>(width)), NoteAttr);
}

void ShowSeenCount(Run& run) {
  if (!run.area.on) return;
  TickBlock& t = run.tick;
  std::string text;
  // On a separator, or with a count of zero, the text stays empty and blanks replace the previous
  // line's count.
  if (const LineNode* n = run.view.currentNode; n && !IsSeparator(n)) {
    const uint32_t count = run.area.seen.Count(n->text());
    if (count) text = "Seen in " + Counted(count, "message", "messages");
  }
  // The marquee's window holds the count, still; the tick handler draws it from there.
  const auto width = static_cast<size_t>(t.marqueeWidth);
  // Where the hints leave too little room, the number alone, rather than half a word.
  if (const LineNode* n = run.view.currentNode; text.size() > width && n)
    text = "Seen in " + std::to_string(run.area.seen.Count(n->text()));
  text.resize(std::min(text.size(), width));
  // An odd leftover blank goes to the right: 18 characters in 25 columns get 3 before and 4 after.
  const size_t left = (width - text.size()) / 2;
  text = std::string(left, ' ') + text;
  text.resize(width, ' ');
  for (size_t i = 0; i < width; ++i) t.marqueeText[i] = static_cast<uint8_t>(text[i]);
  t.marqueeLength = static_cast<uint16_t>(width);
  t.marqueeStill = true;
  if (!t.alertActive && !t.saverActive && !t.statusHeld)
    PutText(run.machine, LayoutOf(run.machine).StatusRow(), t.marqueeFirst, text, 0x1B);
}

}  // namespace kestro
