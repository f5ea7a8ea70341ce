// Saving against a big tagline file: Enter with the disk check (one read of the file),
// "Keep the 1st" (one rewrite), grep over the same file for scale, and Ctrl-Enter on a
// large group.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/browser.h"
#include "browser/saving.h"
#include "browser/run.h"
#include "platform/headless_machine.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

constexpr int FileLines = 1'000'000;
const std::string SimilarText = "The one line the file shares with the list, at its very end";

struct BigFile {
  ScratchDir dir{"bench"};
  std::filesystem::path file;
  BigFile() {
    file = dir / "tags.txt";
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (int i = 0; i < FileLines - 1; ++i) {
      line = "Tagline number " + std::to_string(i) + " of a long file, saved over years\r\n";
      out << line;
    }
    out << SimilarText << "\r\n";
  }
};

BigFile& Big() {
  static BigFile big;
  return big;
}

// A run whose list holds the given taglines and no origin, the bar on the first.
struct Session {
  HeadlessMachine machine;
  Run run{machine};
  explicit Session(const std::filesystem::path& output) {
    run.output.outputFiles.push_back(NewOutputFileEntry(output.string()));
    run.output.SelectIndex(0);
    run.settings.screenSaverTicks = 0;
    machine.fullScreen = true;
  }
  void Lines(int count, const std::string& text) {
    for (int i = 0; i < count; ++i) run.lines.lineList.Append(count == 1 ? text : text + std::to_string(i), LineKind::Tagline);
    run.lines.lineList.Append("", LineKind::Separator);
    LineNode* head = run.lines.lineList.head();
    ShowWindow(run, head, 1, 1);
  }
};

void BM_EnterWithDiskCheckNoSimilarLine(benchmark::State& state) {
  const auto& file = Big().file;
  const auto size = std::filesystem::file_size(file);
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>(file);
    s->run.settings.dedupeDisk = true;
    s->Lines(1, "A line found nowhere in the file");
    state.ResumeTiming();
    SaveLine(s->run);
    state.PauseTiming();
    std::filesystem::resize_file(file, size);
    s.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EnterWithDiskCheckNoSimilarLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepCountSameFile(benchmark::State& state) {
  const std::string cmd = "grep -c x " + Big().file.string() + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Big().file)));
}
BENCHMARK(BM_GrepCountSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The similar line is the file's last: the check reads it all, and "Keep the 1st" with
// the same text leaves the same file behind for the next round.
void BM_KeepTheFirst(benchmark::State& state) {
  const auto& file = Big().file;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>(file);
    s->run.settings.dedupeDisk = true;
    s->Lines(1, SimilarText);
    s->machine.Key(13);
    state.ResumeTiming();
    SaveLine(s->run);
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(file)));
}
BENCHMARK(BM_KeepTheFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CtrlEnterOnTenThousandLines(benchmark::State& state) {
  const auto file = Big().dir / "group.txt";
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc).close();
    auto s = std::make_unique<Session>(file);
    s->run.settings.dedupeDisk = true;
    s->Lines(10'000, "A tagline of the big group, number ");
    state.ResumeTiming();
    SaveAllLines(s->run);
    state.PauseTiming();
    if (s->run.lines.lineList.count() != 1) state.SkipWithError("the group was not saved whole");
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CtrlEnterOnTenThousandLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kestro
