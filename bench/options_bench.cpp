// The options dialog's list rebuilds on large lists: duplicate removal should grow
// about linearly, the sorts as n log n.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/options_dialog.h"
#include "lines/rebuilds.h"
#include "browser/run.h"
#include "lines/line_list.h"
#include "platform/headless_machine.h"
#include "screen/primitives.h"

namespace kestro {
namespace {

constexpr std::array<const char*, 48> Words = {
    "the",   "sysop", "modem", "never", "sleeps", "fido",    "net",   "echo",  "mail",  "point",  "node",   "zone",
    "baud",  "carrier", "lost", "tossed", "packet", "origin", "tag",  "line",  "coffee", "cat",   "keyboard", "not",
    "found", "press", "any",   "key",   "reboot", "windows", "dos",   "disk",  "full",  "error",  "beer",   "moderator",
    "quote", "reply", "netmail", "area", "crash", "hold",    "poll",  "fresh", "old",   "user",   "unknown", "bbs"};

// A xorshift generator: the caller's state is both the seed and the last value returned, so one
// seed gives the same sequence on every run. The state must not be zero, since shifts and xors of
// zero give zero forever.
uint64_t Next(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Roughly one line in four repeats an earlier one in other letter case and punctuation,
// as collected taglines do.
std::string MakeText(uint64_t& state, std::vector<std::string>& recent) {
  // The empty test comes first, so the first line is made fresh and the remainder below never
  // divides by zero.
  if (!recent.empty() && Next(state) % 4 == 0) {
    std::string t = recent[Next(state) % recent.size()];
    // Works on a copy, so the remembered line keeps its lower case. About one letter in three
    // loses 0x20, as in 'a' (0x61) to 'A' (0x41).
    for (char& c : t)
      if (c >= 'a' && c <= 'z' && Next(state) % 3 == 0) c = static_cast<char>(c - 0x20);
    // Returned without being remembered, so a repeat is not itself repeated and the marks don't
    // pile up.
    return t + "!";
  }
  std::string t;
  // 4 to 9 words, as the remainder is 0 to 5.
  const int words = 4 + static_cast<int>(Next(state) % 6);
  for (int i = 0; i < words; ++i) {
    if (i) t += ' ';
    t += Words[Next(state) % Words.size()];
  }
  if (t.size() > MaxCollectedText) t.resize(MaxCollectedText);
  // Once 4096 lines are held, each fresh one replaces a random one, so the pool stays bounded
  // however long the list grows.
  if (recent.size() < 4096) recent.push_back(t); else recent[Next(state) % recent.size()] = t;
  return t;
}

// Half taglines, the separator, half origins.
void Fill(LineList& list, int64_t lines) {
  // A fixed seed, so each iteration of the same size works on an identical list.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::vector<std::string> recent;
  for (int64_t i = 0; i < lines / 2; ++i) list.Append(MakeText(state, recent), LineKind::Tagline);
  list.Append(std::string(), LineKind::Separator);
  // Starts one later to leave room for the separator: 1,000,000 lines are 500,000 taglines, the
  // separator and 499,999 origins.
  for (int64_t i = lines / 2 + 1; i < lines; ++i) list.Append(MakeText(state, recent), LineKind::Origin);
}

template <typename Action>
void ListBench(benchmark::State& state, Action action) {
  for (auto _ : state) {
    state.PauseTiming();
    // Made anew each time because the action changes the list: a second sort would get sorted
    // input.
    auto list = std::make_unique<LineList>();
    Fill(*list, state.range(0));
    state.ResumeTiming();
    action(*list);
    benchmark::DoNotOptimize(list->head());
    state.PauseTiming();
    list.reset();
    // The clock must run again before the next pass, which begins by pausing it.
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_DedupeMem(benchmark::State& state) {
  ListBench(state, [](LineList& l) { benchmark::DoNotOptimize(DedupeLines(l)); });
}
void BM_SortTags(benchmark::State& state) {
  ListBench(state, [](LineList& l) { SortTaglines(l); });
}
void BM_SortOrigins(benchmark::State& state) {
  ListBench(state, [](LineList& l) { SortOrigins(l); });
}

// The whole check-box action through the dialog: rebuild, redraw, alert, close. The
// keys go from the first check box (Dedupe DISK) to the one switched on.
void DialogAction(benchmark::State& state, uint8_t move) {
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = std::make_unique<HeadlessMachine>();
    auto run = std::make_unique<Run>(*machine);
    machine->SetTextMode();
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
    Fill(run->lines.lineList, state.range(0));
    machine->Key(9).Extended(move).Key(13).Key(27);
    state.ResumeTiming();
    OptionsDialog(*run);
    state.PauseTiming();
    // The run was built on the machine, so it has to go first.
    run.reset();
    machine.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
void BM_DialogDedupeMem(benchmark::State& state) { DialogAction(state, scan::Down); }
void BM_DialogSortTags(benchmark::State& state) { DialogAction(state, scan::Right); }

BENCHMARK(BM_DedupeMem)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SortTags)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SortOrigins)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
// One size only, so no growth curve is fitted here.
BENCHMARK(BM_DialogDedupeMem)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogSortTags)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
