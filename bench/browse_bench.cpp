// One browser key on a list of a million lines: each must stay far below one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "browser/browser.h"
#include "browser/run.h"
#include "browser/delete_undo.h"
#include "platform/headless_machine.h"
#include "screen/primitives.h"

namespace kestro {
namespace {

constexpr int Taglines = 900'000;
constexpr int Origins = 100'000;

struct BigList {
  HeadlessMachine machine;
  std::unique_ptr<Run> run;

  BigList() {
    machine.SetTextMode();
    run = std::make_unique<Run>(machine);
    LineList& list = run->lines.lineList;
    for (int i = 0; i < Taglines; ++i) list.Append("Tagline number " + std::to_string(i), LineKind::Tagline);
    list.Append("", LineKind::Separator);
    for (int i = 0; i < Origins; ++i) list.Append("Origin number " + std::to_string(i), LineKind::Origin);
    RedrawFrom(*run, list.head(), 1);
  }

  // What the key loop does around every command.
  void Pass() {
    WaitRetrace(machine);
    ShowMoreMarks(*run);
  }

  // After Ctrl-Z has drawn the line on the first row: the window as it was before the
  // Del, with the bar on row 10, so that every round works on the same place.
  void BackToTheBarRow() {
    for (int i = 0; i < 9; ++i) MoveUp(*run);
    PageDown(*run);
    for (int i = 0; i < 8; ++i) MoveUp(*run);
  }

  // The window and the bar halfway down the list.
  void ToMiddle() {
    LineNode* n = run->lines.lineList.head();
    for (int i = 1; i < Taglines / 2; ++i) n = n->next;
    RedrawFrom(*run, n, Taglines / 2);
    PageDown(*run);
    for (int i = 0; i < 8; ++i) MoveUp(*run);
  }
};

BigList& List() {
  static BigList list;
  return list;
}

// A key that moves the window down, pressed over and over from the first page; back at
// the top (untimed) when the end is reached.
void KeyDownTheList(benchmark::State& state, void (*key)(Run&)) {
  BigList& b = List();
  MoveHome(*b.run);
  PageDown(*b.run);
  for (auto _ : state) {
    key(*b.run);
    b.Pass();
    if (!b.run->view.bottomNode->next) {
      state.PauseTiming();
      MoveHome(*b.run);
      PageDown(*b.run);
      state.ResumeTiming();
    }
  }
}

void BM_DownAtTheWindowsEnd(benchmark::State& state) { KeyDownTheList(state, MoveDown); }
BENCHMARK(BM_DownAtTheWindowsEnd);

void BM_PageDown(benchmark::State& state) { KeyDownTheList(state, PageDown); }
BENCHMARK(BM_PageDown);

// A key timed alone, from the place `setup` (untimed) puts the bar.
void KeyFrom(benchmark::State& state, void (*setup)(Run&), void (*key)(Run&)) {
  BigList& b = List();
  for (auto _ : state) {
    state.PauseTiming();
    setup(*b.run);
    state.ResumeTiming();
    key(*b.run);
    b.Pass();
  }
}

void BM_End(benchmark::State& state) { KeyFrom(state, MoveHome, MoveEnd); }
BENCHMARK(BM_End);

void BM_Home(benchmark::State& state) { KeyFrom(state, MoveEnd, MoveHome); }
BENCHMARK(BM_Home);

void BM_Delete(benchmark::State& state) {
  BigList& b = List();
  b.ToMiddle();
  for (auto _ : state) {
    DeleteLine(*b.run);
    b.Pass();
    state.PauseTiming();
    UndoLast(*b.run);  // keeps the list at its size
    b.BackToTheBarRow();
    state.ResumeTiming();
  }
  state.counters["bottomIndex"] = b.run->view.bottomIndex;
}
BENCHMARK(BM_Delete);

// Ctrl-Z with the window where the line was deleted.
void BM_UndoDelete(benchmark::State& state) {
  BigList& b = List();
  b.ToMiddle();
  for (auto _ : state) {
    state.PauseTiming();
    DeleteLine(*b.run);
    state.ResumeTiming();
    UndoLast(*b.run);
    b.Pass();
    state.PauseTiming();
    b.BackToTheBarRow();
    state.ResumeTiming();
  }
  state.counters["bottomIndex"] = b.run->view.bottomIndex;
}
BENCHMARK(BM_UndoDelete);

// Ctrl-Z after the user has gone Home: the walk to a line halfway down the list.
void BM_UndoDeleteFarFromTheWindow(benchmark::State& state) {
  BigList& b = List();
  for (auto _ : state) {
    state.PauseTiming();
    b.ToMiddle();
    DeleteLine(*b.run);
    MoveHome(*b.run);
    state.ResumeTiming();
    UndoLast(*b.run);
    b.Pass();
  }
}
BENCHMARK(BM_UndoDeleteFarFromTheWindow)->Unit(benchmark::kMillisecond);

// Tab from the top: the separator lies 900,000 taglines down, 100,000 origins up.
void BM_TabFromTheTop(benchmark::State& state) { KeyFrom(state, MoveHome, SwitchList); }
BENCHMARK(BM_TabFromTheTop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
