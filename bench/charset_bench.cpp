// What reading a message in UTF-8 costs against the same size in CP437: the scan alone
// (the set named), and whole runs where the message itself decides. Each figure is
// reported as a ratio of medians, beside grep counting the taglines of the same file
// through a pipe, for the wall time and for the processor time.
//
// The kinds take turns at going first: the first scan after another process ran gets
// memory the system has just taken back (and, on a virtual machine, hands out slowly),
// a cost of neither set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "browser/run.h"
#include "driver/driver.h"
#include "lines/scanning.h"
#include "platform/headless_machine.h"

namespace kestro {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t MessageBytes = 100u * 1000 * 1000;

// The same kinds of lines in both sets; the UTF-8 one has Cyrillic and accented words,
// the CP437 one accented words, so both are about the same number of bytes.
const std::string& Message(bool utf8) {
  static std::string paths[2];
  std::string& p = paths[utf8 ? 1 : 0];
  if (!p.empty()) return p;
  p = (fs::temp_directory_path() / (utf8 ? "kestro-bench-100mb-utf8.msg" : "kestro-bench-100mb-cp437.msg")).string();
  std::error_code ec;
  if (fs::exists(p, ec) && fs::file_size(p, ec) >= MessageBytes) return p;
  static const char* const Utf8Words[] = {"modem", "sysop", "Привет", "узел", "Café", "señor", "эхо", "FidoNet",
                                          "почта", "zone", "tosser", "Grüße", "baud", "поинт", "origin", "tag"};
  static const char* const Cp437Words[] = {"modem", "sysop", "Caf\x82", "se\xA4or", "echo", "FidoNet", "Gr\x81\xE1" "e",
                                           "node", "zone", "tosser", "netmail", "baud", "point", "origin", "tag", "crash"};
  std::ofstream out(p, std::ios::binary);
  std::mt19937 random(42);
  std::uniform_int_distribution<int> kind(0, 9), length(4, 14), word(0, 15);
  uintmax_t written = 0;
  std::string line;
  for (uint64_t n = 0; written < MessageBytes; ++n) {
    const int k = kind(random);
    line = k < 2 ? "... " : k == 2 ? " * Origin: " : k == 3 ? " MV> " : "";
    const int words = k == 2 ? 4 : length(random);
    for (int i = 0; i < words; ++i) {
      if (i) line += ' ';
      line += utf8 ? Utf8Words[word(random)] : Cp437Words[word(random)];
    }
    if (k == 2) line += " (2:5020/" + std::to_string(n % 9999) + ")";
    line += (n & 1) ? "\r\n" : "\n";
    out << line;
    written += line.size();
  }
  return p;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall and processor time of one step.
struct Took {
  double wall = 0;
  double cpu = 0;
};

template <typename Step>
Took Time(Step step) {
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  step();
  return {Seconds(start), CpuSeconds() - cpu};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The times of each kind, and the ratios of their medians.
struct Kinds {
  std::vector<std::vector<double>> wall, cpu;
  explicit Kinds(size_t n) : wall(n), cpu(n) {}
  void Add(size_t kind, Took t) {
    wall[kind].push_back(t.wall);
    cpu[kind].push_back(t.cpu);
  }
  void Ratio(benchmark::State& state, const std::string& name, size_t over, size_t under) const {
    state.counters[name] = Median(wall[over]) / Median(wall[under]);
    state.counters[name + "_cpu"] = Median(cpu[over]) / Median(cpu[under]);
  }
};

// The anchor: grep counting taglines, its count read back through a pipe.
void Grep(const std::string& path) {
  FILE* p = ::popen(("grep -c '^\\.\\.\\. ' '" + path + "'").c_str(), "r");
  if (!p) return;
  char buf[64];
  while (std::fgets(buf, sizeof buf, p)) benchmark::DoNotOptimize(buf);
  ::pclose(p);
}

// The anchor's own processor time is its child's: what the pipe's process used.
Took GrepTook(const std::string& path) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  Took t = Time([&] { Grep(path); });
  ::getrusage(RUSAGE_CHILDREN, &after);
  const auto secs = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
  t.cpu = secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) - secs(before.ru_stime);
  return t;
}

Took Scan(const std::string& path, Charset set) {
  DosFiles files;
  auto store = std::make_unique<LineStore>();
  Settings settings;
  settings.charset = set;
  const Took t = Time([&] {
    TextReader reader(files);
    if (reader.Open(path) != 0) std::abort();
    std::string line;
    while (reader.ReadLine(line, IsMultiByte(set) ? 1020 : 255)) ScanLine(*store, settings, line);
    reader.Close();
    benchmark::DoNotOptimize(store->lineList.count());
  });
  store.reset();
  return t;
}

void BM_ScanUtf8AgainstCp437(benchmark::State& state) {
  const std::string& utf8 = Message(true);
  const std::string& cp437 = Message(false);
  enum { Utf8, Cp437, GrepUtf8 };
  Kinds kinds(3);
  size_t turn = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < 2; ++k) {
      const bool u = (k + turn) % 2 == 0;
      const Took t = Scan(u ? utf8 : cp437, u ? Charset::Utf8 : Charset::Cp437);
      kinds.Add(u ? Utf8 : Cp437, t);
      if (u) state.SetIterationTime(t.wall);
    }
    ++turn;
    kinds.Add(GrepUtf8, GrepTook(utf8));
  }
  kinds.Ratio(state, "utf8_over_cp437", Utf8, Cp437);
  kinds.Ratio(state, "utf8_over_grep", Utf8, GrepUtf8);
  state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(utf8)) * state.iterations());
}
BENCHMARK(BM_ScanUtf8AgainstCp437)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

Took Run(const std::string& path, const std::vector<std::string>& switches) {
  const std::string output = (fs::temp_directory_path() / "kestro-bench-charset.txt").string();
  std::vector<std::string> args = {output, path};
  args.insert(args.end(), switches.begin(), switches.end());
  HeadlessMachine machine;
  machine.Key(27);
  return Time([&] { benchmark::DoNotOptimize(RunKestro(machine, args)); });
}

// Whole runs to the first key, the message deciding its set: each line is guessed on its
// own first characters, so a CP437 message answers within a line's first bytes.
void BM_RunWithTheGuess(benchmark::State& state) {
  const std::string& utf8 = Message(true);
  const std::string& cp437 = Message(false);
  enum { Guessed, Named, Cp437, GrepUtf8 };
  Kinds kinds(4);
  size_t turn = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < 3; ++k) {
      switch ((k + turn) % 3) {
        case Guessed: {
          const Took t = Run(utf8, {});
          kinds.Add(Guessed, t);
          state.SetIterationTime(t.wall);
          break;
        }
        case Named: kinds.Add(Named, Run(utf8, {"/CS:UTF-8"})); break;
        default: kinds.Add(Cp437, Run(cp437, {})); break;
      }
    }
    ++turn;
    kinds.Add(GrepUtf8, GrepTook(utf8));
  }
  kinds.Ratio(state, "guessed_over_cp437", Guessed, Cp437);
  kinds.Ratio(state, "named_over_cp437", Named, Cp437);
  kinds.Ratio(state, "guessed_over_grep", Guessed, GrepUtf8);
}
BENCHMARK(BM_RunWithTheGuess)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
