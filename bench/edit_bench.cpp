// kestro --edit on a tagline file of a million lines: opened (a whole process, which
// reads the file, shows it and, its every key Esc with nothing changed, ends), saved
// after a change and sorted, each beside `sort -o` of the same file in the same
// iteration, its output read back through a pipe. The counters are the ratios of the
// medians (below 1: Kestro is faster).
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
#include "browser/edit_commands.h"
#include "browser/edit_options.h"
#include "browser/run.h"
#include "lines/line_search.h"
#include "clean_child.h"
#include "platform/headless_machine.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FileLines = 1'000'000;

// A tagline file as users keep them: mostly ASCII with some CP437 letters, lines of 20 to
// 90 bytes (some longer than GoldED+ takes), CR LF with some LF, a few empty lines.
struct TaglineFileOnDisk {
  ScratchDir dir{"edit"};
  std::string file;
  std::string sorted;
  std::string kestro;
  TaglineFileOnDisk() {
    file = (dir / "tags.txt").string();
    sorted = (dir / "sorted.txt").string();
    kestro = (fs::read_symlink("/proc/self/exe").parent_path() / "kestro").string();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> words(3, 14), kind(0, 99);
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < FileLines; ++i) {
      std::string line = RandomWords(random, words(random)) + " #" + std::to_string(i);
      const int k = kind(random);
      out << line << (k < 10 ? "\n" : "\r\n");
      if (k == 99) out << "\r\n";
    }
    if (!out) std::abort();
  }
};

TaglineFileOnDisk& Big() {
  static TaglineFileOnDisk big;
  return big;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// sort -o of the file, then its output read through a pipe, as Kestro's file is.
double SortO() {
  const TaglineFileOnDisk& b = Big();
  const bench::Outcome o = bench::Shell("LC_ALL=C sort -o " + Quote(b.sorted) + " " + Quote(b.file) + " && cat " +
                                        Quote(b.sorted) + " | wc -c");
  if (!WIFEXITED(o.status) || WEXITSTATUS(o.status) != 0) std::abort();
  return o.seconds;
}

// A run on the file in this process, the list open as --edit leaves it.
struct Session {
  HeadlessMachine machine;
  Run run{machine};
  Session() {
    run.output.outputFiles.push_back(NewOutputFileEntry(Big().file));
    run.output.SelectIndex(0);
    run.settings.screenSaverTicks = 0;
    machine.fullScreen = true;
    run.edit = std::make_unique<EditSession>();
    run.edit->path = Big().file;
    int err = 0;
    if (!OpenTaglineFile(run, err)) std::abort();
    ShowWindow(run, run.lines.lineList.head(), 1, 1);
  }
};

void BM_EditOpen1M(benchmark::State& state) {
  const TaglineFileOnDisk& b = Big();
  std::vector<double> sorts, opens;
  long peak = 0;
  for (auto _ : state) {
    sorts.push_back(SortO());
    const bench::Outcome k = bench::Spawn({b.kestro, "--edit", b.file});
    if (!WIFEXITED(k.status) || WEXITSTATUS(k.status) != 0) std::abort();
    opens.push_back(k.seconds);
    peak = std::max(peak, k.peakKib);
  }
  state.counters["kestro_s"] = Median(opens);
  state.counters["sort_o_s"] = Median(sorts);
  state.counters["x_sort_o"] = Median(opens) / Median(sorts);
  state.counters["peak_mb"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_per_input"] = static_cast<double>(peak) * 1024.0 / static_cast<double>(fs::file_size(b.file));
}
BENCHMARK(BM_EditOpen1M)->Iterations(5)->Unit(benchmark::kMillisecond);

// One line deleted, then Ctrl-S: the file read again to see that nobody changed it, the
// new one composed, written beside it, synced and renamed over it.
void BM_EditSave1M(benchmark::State& state) {
  const std::string original = [] {
    std::ifstream in(Big().file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::vector<double> sorts, saves;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::ofstream out(Big().file, std::ios::binary);
      out << original;
    }
    auto s = std::make_unique<Session>();
    DeleteLine(s->run);
    const double sortSeconds = SortO();
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!SaveTaglineFile(s->run)) std::abort();
    saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    sorts.push_back(sortSeconds);
  }
  state.counters["kestro_s"] = Median(saves);
  state.counters["sort_o_s"] = Median(sorts);
  state.counters["x_sort_o"] = Median(saves) / Median(sorts);
}
BENCHMARK(BM_EditSave1M)->Iterations(5)->Unit(benchmark::kMillisecond);

// Sort TAGs in the options: the whole list sorted and the window shown again.
void BM_EditSort1M(benchmark::State& state) {
  std::vector<double> sorts, kestro;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>();
    const double sortSeconds = SortO();
    state.ResumeTiming();
    const auto start = Clock::now();
    SortTaglineFile(s->run);
    ShowWindow(s->run, s->run.lines.lineList.head(), 1, 1);
    kestro.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    sorts.push_back(sortSeconds);
  }
  state.counters["kestro_s"] = Median(kestro);
  state.counters["sort_o_s"] = Median(sorts);
  state.counters["x_sort_o"] = Median(kestro) / Median(sorts);
}
BENCHMARK(BM_EditSort1M)->Iterations(5)->Unit(benchmark::kMillisecond);

// Find (/): a text that no line holds, over the whole list, beside grep -c -i of it on
// the file through a pipe.
void BM_EditFindNothing1M(benchmark::State& state) {
  const std::u32string typed = U"zyxwvut";
  const std::string command = "cat " + Quote(Big().file) + " | grep -c -i -F -e zyxwvut";
  std::vector<double> greps, finds;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>();
    state.ResumeTiming();
    greps.push_back(bench::Shell(command).seconds);
    const LineList& list = s->run.lines.lineList;
    const auto start = Clock::now();
    const TextMatcher matcher(typed);
    const SearchHit hit = SearchLines(list, list.head(), 1, true, true, matcher, s->run.settings.sets());
    finds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (hit.node) std::abort();
  }
  state.counters["kestro_ms"] = Median(finds) * 1000;
  state.counters["grep_ms"] = Median(greps) * 1000;
  state.counters["x_grep"] = Median(finds) / Median(greps);
}
BENCHMARK(BM_EditFindNothing1M)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
