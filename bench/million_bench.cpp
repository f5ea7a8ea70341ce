// A million lines and a 100 MB message, Kestro beside the tools a user would compare it
// with. Each benchmark runs the anchor and Kestro in the same iteration, both as whole
// processes whose output comes back through a pipe, and reports the ratio of the median
// times as a counter (below 1: Kestro is faster). Kestro runs in a new session with no
// terminal and empty input, so every key is Esc: it scans, builds the list and ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "browser/run.h"
#include "driver/driver.h"
#include "lines/rebuilds.h"
#include "lines/scanning.h"
#include "platform/headless_machine.h"
#include "platform/message_reader.h"
#include "bench_words.h"

namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t MessageBytes = 100u * 1000 * 1000;
constexpr int Taglines = 1'000'000;

struct Inputs {
  fs::path dir;
  std::string message;   // ~100 MB: text, quotes, taglines, origins; LF and CR LF
  std::string taglines;  // 1M distinct taglines of ~40 characters
  std::string output;
  std::string kestro;

  Inputs() {
    std::string tmpl = (fs::temp_directory_path() / "kestro-million-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    message = (dir / "big.msg").string();
    taglines = (dir / "tags.msg").string();
    output = (dir / "out.txt").string();
    kestro = (fs::read_symlink("/proc/self/exe").parent_path() / "kestro").string();
    WriteMessage();
    WriteTaglines();
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }


  void WriteMessage() const {
    std::ofstream out(message, std::ios::binary);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> kind(0, 99), length(4, 14);
    std::string line;
    for (size_t written = 0, n = 0; written < MessageBytes; ++n) {
      const int k = kind(random);
      if (k < 2) line = "... " + RandomWords(random, length(random));
      else if (k < 3) line = " * Origin: " + RandomWords(random, 4) + " (2:5020/" + std::to_string(n % 9999) + ")";
      else if (k < 30) line = " MV> " + RandomWords(random, length(random));
      else line = RandomWords(random, length(random));
      line += (n & 1) ? "\r\n" : "\n";
      out << line;
      written += line.size();
    }
  }

  void WriteTaglines() const {
    std::ofstream out(taglines, std::ios::binary);
    std::mt19937 random(7);
    for (int i = 0; i < Taglines; ++i) {
      std::string t = RandomWords(random, 5) + " #" + std::to_string(i);
      t.resize(40, '.');
      out << "... " << t << "\r\n";
    }
  }
};

const Inputs& Files() {
  static const Inputs inputs;
  return inputs;
}

struct Outcome {
  double seconds = 0;
  long peakKib = 0;
  size_t outputBytes = 0;
};

// Runs argv with standard input from /dev/null and standard output into a pipe that is
// read to its end, in a new session (no controlling terminal).
Outcome Spawn(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Outcome o;
  char buf[1 << 16];
  for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (got < 0) break;
    o.outputBytes += static_cast<size_t>(got);
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  o.peakKib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return o;
}

Outcome Shell(const std::string& command) { return Spawn({"/bin/sh", "-c", command}); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Kestro's run in this process on a headless machine whose every key is Esc.
double InProcess(const std::vector<std::string>& args) {
  HeadlessMachine machine;
  const auto start = Clock::now();
  RunKestro(machine, args);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One comparison: each iteration times the anchors, Kestro's process and Kestro's run
// in this process; the counters are the medians' ratios.
void Compare(benchmark::State& state, const std::vector<std::string>& switches, const std::string& input,
             const std::vector<std::pair<std::string, std::string>>& anchors) {
  const Inputs& f = Files();
  std::vector<std::string> argv = {f.kestro, f.output, input};
  std::vector<std::string> args = {f.output, input};
  for (const std::string& s : switches) {
    argv.push_back(s);
    args.push_back(s);
  }
  std::vector<std::vector<double>> anchorTimes(anchors.size());
  std::vector<double> process, inProcess;
  long peak = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < anchors.size(); ++i) anchorTimes[i].push_back(Shell(anchors[i].second).seconds);
    fs::remove(f.output);
    const Outcome k = Spawn(argv);
    process.push_back(k.seconds);
    peak = std::max(peak, k.peakKib);
    fs::remove(f.output);
    inProcess.push_back(InProcess(args));
  }
  const double kestro = Median(process);
  state.counters["kestro_s"] = kestro;
  state.counters["inproc_s"] = Median(inProcess);
  for (size_t i = 0; i < anchors.size(); ++i) {
    const double a = Median(anchorTimes[i]);
    state.counters[anchors[i].first + "_s"] = a;
    state.counters["x_" + anchors[i].first] = kestro / a;
    state.counters["inproc_x_" + anchors[i].first] = Median(inProcess) / a;
  }
  state.counters["peak_per_input"] = static_cast<double>(peak) * 1024.0 / static_cast<double>(fs::file_size(input));
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

void BM_Scan100MB(benchmark::State& state) {
  const std::string& m = Files().message;
  Compare(state, {}, m, {{"wc", "wc -l < " + Quote(m)}, {"grep", "grep -c '^\\.\\.\\. ' " + Quote(m)}});
}
BENCHMARK(BM_Scan100MB)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_List1M(benchmark::State& state) {
  const std::string& t = Files().taglines;
  Compare(state, {}, t, {{"awk", "awk '/^\\.\\.\\. /{print substr($0,5)}' " + Quote(t) + " | wc -l"}});
}
BENCHMARK(BM_List1M)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_DedupeMem1M(benchmark::State& state) {
  const std::string& t = Files().taglines;
  Compare(state, {"/DM"}, t, {{"sort_uf", "sort -u -f " + Quote(t)}});
}
BENCHMARK(BM_DedupeMem1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Sort1M(benchmark::State& state) {
  const std::string& t = Files().taglines;
  Compare(state, {"/S"}, t, {{"sort_C", "LC_ALL=C sort " + Quote(t)}});
}
BENCHMARK(BM_Sort1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortDedupe1M(benchmark::State& state) {
  const std::string& t = Files().taglines;
  Compare(state, {"/S", "/DM"}, t, {{"sort_uf", "sort -u -f " + Quote(t)}});
}
BENCHMARK(BM_SortDedupe1M)->Iterations(5)->Unit(benchmark::kMillisecond);

// The end of a run: the list of a million lines goes, and the prefixes and undo entries
// with it.
void BM_EndOfRun1M(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<LineStore>();
    const ScanRules rules;
    for (int i = 0; i < Taglines; ++i) AddLine(*store, rules, "a tagline of about forty characters #" + std::to_string(i), LineKind::Tagline);
    BuildList(*store, rules);
    state.ResumeTiming();
    FreeLines(*store);
    FreePrefixes(store->taglinePrefixes);
    FreePrefixes(store->originPrefixes);
    store.reset();
  }
}
BENCHMARK(BM_EndOfRun1M)->Iterations(5)->Unit(benchmark::kMillisecond);

// The scan alone, in this process: the message read and its lines looked at.
void BM_ScanOnly100MB(benchmark::State& state) {
  const std::string& m = Files().message;
  DosFiles files;
  for (auto _ : state) {
    auto store = std::make_unique<LineStore>();
    MessageReader reader(files, 255);
    if (reader.Open(m) != 0) std::abort();
    std::string_view line;
    while (reader.Next(line, 0) == MessageReader::Got::Line) ScanLine(*store, ScanRules{}, line);
    benchmark::DoNotOptimize(store->lineList.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(m)) * state.iterations());
}
BENCHMARK(BM_ScanOnly100MB)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
