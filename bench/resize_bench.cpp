// A resize with a million lines in the list: the whole browser screen laid out again for
// the new height, the bar on its line, beside `tail` showing a screenful from the end of
// the same lines read through a pipe, in the same iteration. Counters: the median times,
// their ratio (below 1: Kestro is faster) and the share of one 60 Hz frame the relayout
// takes (below 1: within a frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_words.h"
#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "browser/run.h"
#include "clean_child.h"
#include "lines/scanning.h"
#include "platform/headless_machine.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Taglines = 950'000;
constexpr int Origins = 50'000;
constexpr double FrameSeconds = 1.0 / 60;

struct BigList {
  ScratchDir dir{"resize"};
  std::string file;  // the same lines, one a line, for tail
  HeadlessMachine machine;
  std::unique_ptr<Run> run;

  BigList() {
    file = (dir / "lines.txt").string();
    machine.SetTextMode();
    run = std::make_unique<Run>(machine);
    // Taglines as users collect them: words of varying count, some quoted, some long.
    std::ofstream out(file, std::ios::binary);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> words(3, 12);
    for (int i = 0; i < Taglines + Origins; ++i) {
      std::string text = (i % 7 == 0 ? "MV> " : "") + RandomWords(random, words(random));
      out << text << '\n';
      ScanLine(run->lines, run->settings,
               i < Taglines ? "... " + text : " * Origin: " + text + " (2:5020/" + std::to_string(i % 9999) + ")");
    }
    BuildList(run->lines, run->settings);
    // The window and the bar halfway down the list.
    LineNode* n = run->lines.lineList.head();
    for (int i = 1; i < Taglines / 2; ++i) n = n->next;
    RedrawFrom(*run, n, Taglines / 2);
    PageDown(*run);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ResizeRelayout(benchmark::State& state) {
  static BigList b;
  // The browser's own layer, as Browse pushes it.
  const ScreenLayers::Layer screen = b.run->layers.Push(b.machine, [] { DrawBrowserScreen(*b.run); });
  const LineNode* line = b.run->view.currentNode;
  std::vector<double> kestro, anchor;
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    const int rows = tall ? 50 : 25;
    const auto start = Clock::now();
    b.machine.Resize(tall ? 132 : 80, rows);
    b.run->layers.Follow(b.machine);
    b.machine.Present();
    kestro.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    anchor.push_back(bench::Shell("tail -n " + std::to_string(rows) + " '" + b.file + "' | cat").seconds);
    if (b.run->view.currentNode != line) state.SkipWithError("the bar left its line");
  }
  const double k = Median(kestro), a = Median(anchor);
  state.counters["kestro_us"] = k * 1e6;
  state.counters["tail_us"] = a * 1e6;
  state.counters["ratio"] = a > 0 ? k / a : 0;
  state.counters["of_frame"] = k / FrameSeconds;
}
BENCHMARK(BM_ResizeRelayout)->Iterations(200);

}  // namespace
}  // namespace kestro
