// How fast a message is read and scanned, how the duplicate check and the sort grow,
// and how long a whole run takes to its first frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "browser/run.h"
#include "lines/scanning.h"
#include "platform/headless_machine.h"
#include "platform/message_reader.h"
#include "bench_words.h"

namespace kestro {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t BigMessageBytes = 100u * 1000 * 1000;


// A message of about 100 MB in /tmp: text, quotes, taglines and origins, with LF and
// CR LF line ends mixed. Made once and reused.
const std::string& BigMessage() {
  static const std::string path = [] {
    const std::string p = (fs::temp_directory_path() / "kestro-bench-100mb.msg").string();
    std::error_code ec;
    if (fs::exists(p, ec) && fs::file_size(p, ec) >= BigMessageBytes) return p;
    std::ofstream out(p, std::ios::binary);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> length(4, 14);
    uintmax_t written = 0;
    std::string line;
    for (uint64_t n = 0; written < BigMessageBytes; ++n) {
      switch (kind(random)) {
        case 0: case 1: line = "... " + RandomWords(random, length(random)); break;
        case 2: line = " * Origin: " + RandomWords(random, 4) + " (2:5020/" + std::to_string(n % 9999) + ")"; break;
        case 3: line = " MV> " + RandomWords(random, length(random)); break;
        default: line = RandomWords(random, length(random)); break;
      }
      line += (n & 1) ? "\r\n" : "\n";
      out << line;
      written += line.size();
    }
    return p;
  }();
  return path;
}

void BM_ScanMessageFile(benchmark::State& state) {
  const std::string& path = BigMessage();
  const auto bytes = static_cast<int64_t>(fs::file_size(path));
  DosFiles files;
  int64_t collected = 0;
  for (auto _ : state) {
    auto store = std::make_unique<LineStore>();
    Settings settings;
    MessageReader reader(files, 255);
    if (reader.Open(path) != 0) {
      state.SkipWithError("cannot open the message");
      return;
    }
    // As the run reads it: lines that cannot be collected are passed over.
    std::array<bool, 256> starts{};
    if (CollectedLineStarts(*store, settings, starts)) reader.OnlyLinesStartingWith(&starts);
    std::string_view line;
    while (reader.Next(line, 0) == MessageReader::Got::Line) ScanLine(*store, settings, line);
    reader.Close();
    collected = store->lineList.count();
    benchmark::DoNotOptimize(store->lineList.head());
    // Freeing the list belongs to the end of the run, not to the scan.
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["lines"] = static_cast<double>(collected);
}
BENCHMARK(BM_ScanMessageFile)->Unit(benchmark::kMillisecond);

std::vector<std::string> DistinctTexts(size_t n) {
  std::mt19937 random(7);
  std::vector<std::string> texts;
  texts.reserve(n);
  for (size_t i = 0; i < n; ++i) texts.push_back(RandomWords(random, 5) + " " + std::to_string(i));
  return texts;
}

void BM_AddLineDedupeMem(benchmark::State& state) {
  const auto texts = DistinctTexts(static_cast<size_t>(state.range(0)));
  Settings settings;
  settings.dedupeMem = true;
  for (auto _ : state) {
    LineStore store;
    for (const std::string& t : texts) AddLine(store, settings, t, LineKind::Tagline);
    benchmark::DoNotOptimize(store.lineList.count());
    state.PauseTiming();
    FreeLines(store);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_AddLineDedupeMem)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SortChain(benchmark::State& state) {
  const auto texts = DistinctTexts(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    LineList list;
    for (const std::string& t : texts) list.Append(t, LineKind::Tagline);
    LineNode* chain = list.TakeChain();
    state.ResumeTiming();
    SortChain(chain);
    state.PauseTiming();
    list.AdoptChain(chain);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_SortChain)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A typical GoldED+ message: a screen of text, some quotes, a tagline, a tearline and
// an origin; the run leaves at the browser's first key.
void BM_RunToFirstFrame(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "kestro-bench-run";
  fs::create_directories(dir);
  const std::string msg = (dir / "golded.msg").string();
  {
    std::mt19937 random(3);
    std::ofstream out(msg, std::ios::binary);
    out << "Hello All!\n\n";
    for (int i = 0; i < 40; ++i) out << (i % 4 == 0 ? " AB> " : "") << RandomWords(random, 11) << "\n";
    for (int i = 0; i < 3; ++i) out << "... " << RandomWords(random, 6) << "\n";
    out << "--- GoldED+/LNX 1.1.5\n * Origin: " << RandomWords(random, 3) << " (2:5020/123)\n";
  }
  const std::string output = (dir / "kestro.txt").string();
  for (auto _ : state) {
    HeadlessMachine machine;
    machine.Key(27);
    benchmark::DoNotOptimize(RunKestro(machine, {output, msg}));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_RunToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestro
