// The disk check and "Keep the 1st" on a tagline file of a million lines, each timed
// beside `grep -c` over the same file in the same run (its count read through a pipe),
// and Ctrl-Enter on a group of 10,000 lines with the opens of the output file counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/browser.h"
#include "browser/run.h"
#include "browser/saving.h"
#include "platform/headless_machine.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int FileLines = 1'000'000;
const std::string Similar = "The line the file shares with the list, at its very end";

struct TaglineFile {
  ScratchDir dir{"diskbench"};
  std::filesystem::path file;
  std::string bytes;
  TaglineFile() {
    file = dir / "tags.txt";
    for (int i = 0; i < FileLines - 1; ++i) bytes += "Tagline " + std::to_string(i) + " of a long file, kept for years\r\n";
    bytes += Similar + "\r\n";
    Reset();
  }
  void Reset() const { std::ofstream(file, std::ios::binary) << bytes; }
};

TaglineFile& File() {
  static TaglineFile f;
  return f;
}

// A run on the file whose list holds `count` taglines, the bar on the first.
struct Session {
  HeadlessMachine machine;
  Run run{machine};
  Session(const std::filesystem::path& output, int count, const std::string& text) {
    run.output.outputFiles.push_back(NewOutputFileEntry(output.string()));
    run.output.SelectIndex(0);
    run.settings.screenSaverTicks = 0;
    machine.fullScreen = true;
    for (int i = 0; i < count; ++i) run.lines.lineList.Append(count == 1 ? text : text + std::to_string(i), LineKind::Tagline);
    run.lines.lineList.Append("", LineKind::Separator);
    LineNode* head = run.lines.lineList.head();
    ShowWindow(run, head, 1, 1);
  }
};

// `grep -c` over the file, its answer read through a pipe.
double GrepSeconds(const std::filesystem::path& file) {
  const std::string cmd = "grep -c 'found nowhere in the file' '" + file.string() + "'";
  const auto start = Clock::now();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) std::abort();
  char buf[64];
  while (std::fread(buf, 1, sizeof buf, p) > 0) {
  }
  ::pclose(p);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DiskCheckBesideGrep(benchmark::State& state) {
  const TaglineFile& f = File();
  double kestro = 0, grep = 0;
  for (auto _ : state) {
    auto s = std::make_unique<Session>(f.file, 1, "A line found nowhere in the file");
    s->run.settings.dedupeDisk = true;
    const auto start = Clock::now();
    SaveLine(s->run);  // reads the whole file, finds nothing, appends the line
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    kestro += took;
    std::filesystem::resize_file(f.file, f.bytes.size());
    grep += GrepSeconds(f.file);
  }
  state.counters["vs_grep_c"] = kestro / grep;
}
BENCHMARK(BM_DiskCheckBesideGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KeepTheFirstBesideGrep(benchmark::State& state) {
  const TaglineFile& f = File();
  double kestro = 0, grep = 0;
  for (auto _ : state) {
    auto s = std::make_unique<Session>(f.file, 1, Similar + "!");
    s->run.settings.dedupeDisk = true;
    s->machine.Key(13);  // "Keep the 1st"
    const auto start = Clock::now();
    SaveLine(s->run);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    kestro += took;
    grep += GrepSeconds(f.file);
    f.Reset();
  }
  state.counters["vs_grep_c"] = kestro / grep;
}
BENCHMARK(BM_KeepTheFirstBesideGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Goal: under 50 ms, with one open of the output file for the whole group.
void BM_CtrlEnterOn10000Lines(benchmark::State& state) {
  const TaglineFile& f = File();
  const std::filesystem::path small = f.dir / "group.txt";
  int opens = 0;
  for (auto _ : state) {
    std::ofstream(small, std::ios::binary) << "kept\r\n";
    auto s = std::make_unique<Session>(small, 10'000, "A tagline of the group, number ");
    opens = 0;
    s->machine.Files().inject = [&](FileOp op, const std::string&) {
      if (op == FileOp::Open) ++opens;
      return 0;
    };
    const auto start = Clock::now();
    SaveAllLines(s->run);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["opens"] = opens;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(small));
}
BENCHMARK(BM_CtrlEnterOn10000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kestro
