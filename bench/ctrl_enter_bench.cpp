// Ctrl-Enter on a group of a million taglines beside its anchor, cp of the same bytes
// and a sync of the copy, each iteration timing both; and what the lock every save takes
// costs beside the save itself.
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
#include "clean_child.h"
#include "browser/browser.h"
#include "browser/run.h"
#include "browser/saving.h"
#include "platform/file_lock.h"
#include "platform/headless_machine.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int GroupLines = 1'000'000;

ScratchDir& Dir() {
  static ScratchDir dir{"bench"};
  return dir;
}

// Taglines as users collect them: words of a message, most of them plain ASCII, some
// with a CP437 letter, of varied lengths.
const std::vector<std::string>& Taglines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> words(3, 12);
    std::vector<std::string> out;
    out.reserve(GroupLines);
    for (int i = 0; i < GroupLines; ++i) out.push_back(RandomWords(random, words(random)));
    return out;
  }();
  return lines;
}

struct Session {
  HeadlessMachine machine;
  Run run{machine};
  explicit Session(const fs::path& output) {
    run.output.outputFiles.push_back(NewOutputFileEntry(output.string()));
    run.output.SelectIndex(0);
    run.settings.screenSaverTicks = 0;
    machine.fullScreen = true;
  }
  void Lines(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) run.lines.lineList.Append(t, LineKind::Tagline);
    run.lines.lineList.Append("", LineKind::Separator);
    run.lines.lineList.Append("An origin line", LineKind::Origin);
    LineNode* head = run.lines.lineList.head();
    ShowWindow(run, head, 1, 1);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_CtrlEnterOnAMillionLines(benchmark::State& state) {
  const fs::path output = Dir() / "group.txt";
  const fs::path same = Dir() / "same-bytes.txt";
  {
    std::ofstream out(same, std::ios::binary);
    for (const std::string& t : Taglines()) out << t << "\r\n";
  }
  const std::string anchor = "cp '" + same.string() + "' '" + (Dir() / "copy.txt").string() + "' && sync '" +
                             (Dir() / "copy.txt").string() + "'";
  std::vector<double> kestro, cp;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(output, std::ios::binary | std::ios::trunc).close();
    auto s = std::make_unique<Session>(output);
    s->Lines(Taglines());
    state.ResumeTiming();
    const auto start = Clock::now();
    SaveAllLines(s->run);
    kestro.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    if (s->run.lines.lineList.count() != 2 || fs::file_size(output) != fs::file_size(same))
      state.SkipWithError("the group was not saved whole");
    s.reset();
    cp.push_back(bench::Shell(anchor).seconds);
    fs::remove(Dir() / "copy.txt");
    state.ResumeTiming();
  }
  state.counters["kestro_s"] = Median(kestro);
  state.counters["cp_sync_s"] = Median(cp);
  state.counters["x_cp_sync"] = Median(kestro) / Median(cp);
}
BENCHMARK(BM_CtrlEnterOnAMillionLines)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One Enter (the line appended to a file of a thousand lines) against the taking and
// letting go of the file's lock alone: what the lock adds to every save.
void BM_LockBesideASave(benchmark::State& state) {
  const fs::path output = Dir() / "tags.txt";
  {
    std::ofstream out(output, std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << Taglines()[static_cast<size_t>(i)] << "\r\n";
  }
  const auto size = fs::file_size(output);
  std::vector<double> save, lock;
  DosFiles files;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>(output);
    s->Lines({Taglines()[5000]});
    state.ResumeTiming();
    auto start = Clock::now();
    SaveLine(s->run);
    save.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    {
      FileLock l(files);
      bool busy = false;
      if (l.TryTake(output.string(), busy) != 0 || busy) state.SkipWithError("no lock");
    }
    lock.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    fs::resize_file(output, size);
    s.reset();
    state.ResumeTiming();
  }
  state.counters["save_ms"] = Median(save) * 1e3;
  state.counters["lock_ms"] = Median(lock) * 1e3;
  state.counters["lock_share"] = Median(lock) / Median(save);
}
BENCHMARK(BM_LockBesideASave)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace kestro
