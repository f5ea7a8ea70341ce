#include "browser/edit_options.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "browser/run.h"
#include "browser/similar_line_dialog.h"
#include "lines/comparison_key.h"
#include "lines/rebuilds.h"

namespace kestro {

void SortTaglineFile(Run& run) { SortLines(run.lines.lineList, SortOrder(run.settings, run.lines.lineList)); }

void DedupeTaglineFile(Run& run) {
  LineList& list = run.lines.lineList;
  std::unordered_map<std::string, LineNode*> first;
  first.reserve(static_cast<size_t>(list.count()));
  for (LineNode* n = list.head(); n;) {
    LineNode* const next = n->next;
    std::string key = KeyOf(n->text(), run.settings.SetOf(n->text()));
    // A line of no letters or digits is no line's double.
    if (key.empty()) {
      n = next;
      continue;
    }
    const auto [it, fresh] = first.try_emplace(std::move(key), n);
    if (!fresh) {
      LineNode* const earlier = it->second;
      switch (SimilarLineDialog(run, earlier->text(), n->text())) {
        case SimilarChoice::KeepSelected:
          list.Unlink(earlier);
          it->second = n;
          break;
        case SimilarChoice::KeepFile: list.Unlink(n); break;
        case SimilarChoice::KeepBoth: break;
        case SimilarChoice::Cancelled: return;
      }
    }
    n = next;
  }
}

void ShowOnlyLong(Run& run, bool on) {
  EditSession& s = *run.edit;
  LineList& list = run.lines.lineList;
  const bool wasSaved = !s.Unsaved(list);
  list.ClearMarks();
  if (on) {
    for (LineNode* n = list.head(); n;) {
      LineNode* const next = n->next;
      if (!s.file.TooLong(n)) {
        list.Detach(n);
        s.hidden.push_back(n);
      }
      n = next;
    }
  } else {
    // Back in file order between the lines shown: each before the first shown line that
    // came later in the file (lines new in this run count as last).
    std::stable_sort(s.hidden.begin(), s.hidden.end(),
                     [&](const LineNode* a, const LineNode* b) { return s.file.OriginOf(a) < s.file.OriginOf(b); });
    LineNode* at = list.head();
    for (LineNode* h : s.hidden) {
      const size_t origin = s.file.OriginOf(h);
      while (at && s.file.OriginOf(at) < origin) at = at->next;
      list.Relink(at, h);
    }
    s.hidden.clear();
    if (run.settings.sortTag) SortLines(list, SortOrder(run.settings, list));
  }
  // Showing and hiding lines is no change to the file.
  if (wasSaved) s.savedChanges = list.changes();
}

}  // namespace kestro
