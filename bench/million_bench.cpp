// Whole runs, Kestro beside the tools a user would compare it with, on the messages users
// have: mixed text, plain English ASCII, mostly quotes, UTF-8 left to the guess, and
// lists of a million and ten million lines. Each benchmark runs the anchor and Kestro in
// the same iteration, both as whole processes whose output comes back through a pipe,
// and reports the ratio of the median times as a counter (below 1: Kestro is faster).
// Kestro runs in a new session with no terminal and empty input, so every key is Esc: it
// scans, builds the list and ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
#include "clean_child.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t MessageBytes = 100u * 1000 * 1000;
constexpr int Taglines = 1'000'000;

// The inputs, each made the first time a benchmark asks for it, in one temporary folder.
class Inputs {
 public:
  Inputs() {
    output = (dir_ / "out.txt").string();
    kestro = (fs::read_symlink("/proc/self/exe").parent_path() / "kestro").string();
  }

  std::string output;
  std::string kestro;

  const std::string& Get(const std::string& name, const std::function<void(std::ofstream&)>& write) {
    auto found = made_.find(name);
    if (found != made_.end()) return found->second;
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    write(out);
    out.close();
    if (!out) std::abort();
    return made_[name] = path;
  }

 private:
  ScratchDir dir_{"million"};
  std::map<std::string, std::string> made_;
};

Inputs& Files() {
  static Inputs inputs;
  return inputs;
}

// About `bytes` of a message: text, `quotes` percent quoted lines (some quoted twice),
// 2% taglines, 1% origins; LF and CR LF line ends mixed.
void WriteMessage(std::ofstream& out, size_t bytes, int quotes, bool ascii) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> kind(0, 99), length(4, 14);
  const auto words = [&](int n) { return ascii ? RandomAsciiWords(random, n) : RandomWords(random, n); };
  std::string line;
  for (size_t written = 0, n = 0; written < bytes; ++n) {
    const int k = kind(random);
    if (k < 2) line = "... " + words(length(random));
    else if (k < 3) line = " * Origin: " + words(4) + " (2:5020/" + std::to_string(n % 9999) + ")";
    else if (k < 3 + quotes) line = (quotes > 50 && k % 5 == 0 ? " MV>> " : " MV> ") + words(length(random));
    else line = words(length(random));
    line += (n & 1) ? "\r\n" : "\n";
    out << line;
    written += line.size();
  }
}

const std::string& MixedMessage() {
  return Files().Get("big.msg", [](std::ofstream& out) { WriteMessage(out, MessageBytes, 27, false); });
}
const std::string& AsciiMessage() {
  return Files().Get("ascii.msg", [](std::ofstream& out) { WriteMessage(out, MessageBytes, 27, true); });
}
const std::string& QuotesMessage() {
  return Files().Get("quotes.msg", [](std::ofstream& out) { WriteMessage(out, MessageBytes, 85, false); });
}
const std::string& AsciiGigabyte() {
  return Files().Get("ascii-1gb.msg", [](std::ofstream& out) { WriteMessage(out, 10 * MessageBytes, 27, true); });
}
// The same message in UTF-8 (Cyrillic and accented words) and, of about the same
// size, in CP437 (accented words).
const std::string& SetMessage(bool utf8) {
  return Files().Get(utf8 ? "utf8.msg" : "cp437.msg", [utf8](std::ofstream& out) {
    static const char* const Utf8Words[] = {"modem", "sysop", "Привет", "узел", "Café", "señor", "эхо", "FidoNet",
                                            "почта", "zone", "tosser", "Grüße", "baud", "поинт", "origin", "tag"};
    static const char* const Cp437Words[] = {"modem", "sysop", "Caf\x82", "se\xA4or", "echo", "FidoNet", "Gr\x81\xE1" "e",
                                             "node", "zone", "tosser", "netmail", "baud", "point", "origin", "tag", "crash"};
    std::mt19937 random(42);
    std::uniform_int_distribution<int> kind(0, 99), length(4, 14), word(0, 15);
    std::string line;
    for (size_t written = 0, n = 0; written < MessageBytes; ++n) {
      const int k = kind(random);
      line = k < 2 ? "... " : k == 2 ? " * Origin: " : k < 30 ? " MV> " : "";
      const int count = k == 2 ? 4 : length(random);
      for (int i = 0; i < count; ++i) {
        if (i) line += ' ';
        line += utf8 ? Utf8Words[word(random)] : Cp437Words[word(random)];
      }
      if (k == 2) line += " (2:5020/" + std::to_string(n % 9999) + ")";
      line += (n & 1) ? "\r\n" : "\n";
      out << line;
      written += line.size();
    }
  });
}
// Lines that every start-byte filter has to look at.
const std::string& RepeatedLine(const std::string& name, const std::string& line, size_t count) {
  return Files().Get(name, [&](std::ofstream& out) {
    std::string block;
    for (int i = 0; i < 4096; ++i) block += line;
    for (size_t i = 0; i < count / 4096; ++i) out << block;
    for (size_t i = 0; i < count % 4096; ++i) out << line;
  });
}
// `count` distinct taglines of 40 characters, CR LF.
void WriteTaglines(std::ofstream& out, int count) {
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    std::string t = RandomWords(random, 5) + " #" + std::to_string(i);
    t.resize(40, '.');
    out << "... " << t << "\r\n";
  }
}
const std::string& Taglines1M() {
  return Files().Get("tags.msg", [](std::ofstream& out) { WriteTaglines(out, Taglines); });
}
const std::string& Taglines10M() {
  return Files().Get("tags-10m.msg", [](std::ofstream& out) { WriteTaglines(out, 10 * Taglines); });
}
const std::string& SameTagline1M() {
  return RepeatedLine("same-1m.msg", "... The one tagline that every message of the area has\r\n", Taglines);
}

using bench::Outcome;

Outcome Checked(const Outcome& o, int mostExit = 0) {
  if (!WIFEXITED(o.status) || WEXITSTATUS(o.status) > mostExit) std::abort();
  return o;
}
Outcome Spawn(const std::vector<std::string>& argv) { return Checked(bench::Spawn(argv)); }
// grep ends with 1 when nothing matched, as in a message of nothing but blanks.
Outcome Shell(const std::string& command) { return Checked(bench::Shell(command), 1); }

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

// One comparison: each iteration times the anchors, Kestro's process and (unless the
// input is too big to hold twice) Kestro's run in this process; the counters are the
// medians' ratios. The peak is Kestro's own, per byte of input.
void Compare(benchmark::State& state, const std::vector<std::string>& switches, const std::string& input,
             const std::vector<std::pair<std::string, std::string>>& anchors, bool inProcessToo = true) {
  const Inputs& f = Files();
  std::vector<std::string> argv = {f.kestro, f.output, input};
  std::vector<std::string> args = {f.output, input};
  for (const std::string& s : switches) {
    argv.push_back(s);
    args.push_back(s);
  }
  std::vector<std::vector<double>> anchorTimes(anchors.size()), anchorCpu(anchors.size());
  std::vector<double> process, processCpu, inProcess;
  long peak = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < anchors.size(); ++i) {
      const Outcome a = Shell(anchors[i].second);
      anchorTimes[i].push_back(a.seconds);
      anchorCpu[i].push_back(a.cpuSeconds);
    }
    fs::remove(f.output);
    const Outcome k = Spawn(argv);
    process.push_back(k.seconds);
    processCpu.push_back(k.cpuSeconds);
    peak = std::max(peak, k.peakKib);
    fs::remove(f.output);
    if (inProcessToo) inProcess.push_back(InProcess(args));
  }
  const double kestro = Median(process);
  state.counters["kestro_s"] = kestro;
  // Processor times, which a busy machine disturbs less (a tool's threads add up).
  state.counters["kestro_cpu_s"] = Median(processCpu);
  if (inProcessToo) state.counters["inproc_s"] = Median(inProcess);
  for (size_t i = 0; i < anchors.size(); ++i) {
    const double a = Median(anchorTimes[i]);
    state.counters[anchors[i].first + "_s"] = a;
    state.counters[anchors[i].first + "_cpu_s"] = Median(anchorCpu[i]);
    state.counters["x_" + anchors[i].first] = kestro / a;
    if (inProcessToo) state.counters["inproc_x_" + anchors[i].first] = Median(inProcess) / a;
  }
  state.counters["peak_mb"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_per_input"] = static_cast<double>(peak) * 1024.0 / static_cast<double>(fs::file_size(input));
  state.counters["child_floor_mb"] = static_cast<double>(bench::FloorKib()) / 1024.0;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::pair<std::string, std::string> Wc(const std::string& m) { return {"wc", "wc -l < " + Quote(m)}; }
std::pair<std::string, std::string> Grep(const std::string& m) {
  return {"grep", "grep -c '^\\.\\.\\. ' " + Quote(m)};
}

void BM_Scan100MB(benchmark::State& state) {
  const std::string& m = MixedMessage();
  Compare(state, {}, m, {Wc(m), Grep(m)});
}
BENCHMARK(BM_Scan100MB)->Iterations(7)->Unit(benchmark::kMillisecond);

// A plain English message: every byte ASCII, the set left to the guess.
void BM_ScanAscii100MBGuessed(benchmark::State& state) {
  const std::string& m = AsciiMessage();
  Compare(state, {}, m, {Wc(m), Grep(m)});
}
BENCHMARK(BM_ScanAscii100MBGuessed)->Iterations(7)->Unit(benchmark::kMillisecond);

// A FidoNet message as they come: mostly quoted lines, the set named.
void BM_ScanQuotes100MB(benchmark::State& state) {
  const std::string& m = QuotesMessage();
  Compare(state, {"/CS:CP437"}, m, {Wc(m), Grep(m)});
}
BENCHMARK(BM_ScanQuotes100MB)->Iterations(7)->Unit(benchmark::kMillisecond);

// Lines that begin as a prefix does: 50M lines of one blank, 33M of two dots.
void BM_ScanBlankLines50M(benchmark::State& state) {
  const std::string& m = RepeatedLine("blanks.msg", " \n", 50'000'000);
  Compare(state, {}, m, {Grep(m), Wc(m)});
}
BENCHMARK(BM_ScanBlankLines50M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScanDotLines33M(benchmark::State& state) {
  const std::string& m = RepeatedLine("dots.msg", "..\n", 33'000'000);
  Compare(state, {}, m, {Grep(m), Wc(m)});
}
BENCHMARK(BM_ScanDotLines33M)->Iterations(5)->Unit(benchmark::kMillisecond);

// UTF-8 without /CS:, beside Kestro's own run on the same size in CP437.
void BM_ScanUtf8100MBGuessed(benchmark::State& state) {
  const std::string& u = SetMessage(true);
  const std::string& c = SetMessage(false);
  const std::string out = Files().output + ".cp437";
  Compare(state, {}, u,
          {{"kestro_cp437", Quote(Files().kestro) + " " + Quote(out) + " " + Quote(c) + " | wc -c"}, Wc(u)});
}
BENCHMARK(BM_ScanUtf8100MBGuessed)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScanAscii1GBGuessed(benchmark::State& state) {
  const std::string& m = AsciiGigabyte();
  Compare(state, {}, m, {Wc(m), Grep(m)}, false);
}
BENCHMARK(BM_ScanAscii1GBGuessed)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_List1M(benchmark::State& state) {
  const std::string& t = Taglines1M();
  Compare(state, {}, t, {{"awk", "awk '/^\\.\\.\\. /{print substr($0,5)}' " + Quote(t) + " | wc -l"}});
}
BENCHMARK(BM_List1M)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_DedupeMem1M(benchmark::State& state) {
  const std::string& t = Taglines1M();
  Compare(state, {"/DM"}, t, {{"sort_uf", "sort -u -f " + Quote(t)}});
}
BENCHMARK(BM_DedupeMem1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Sort1M(benchmark::State& state) {
  const std::string& t = Taglines1M();
  Compare(state, {"/S"}, t, {{"sort_C", "LC_ALL=C sort " + Quote(t)}});
}
BENCHMARK(BM_Sort1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortDedupe1M(benchmark::State& state) {
  const std::string& t = Taglines1M();
  Compare(state, {"/S", "/DM"}, t, {{"sort_uf", "sort -u -f " + Quote(t)}});
}
BENCHMARK(BM_SortDedupe1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortSame1M(benchmark::State& state) {
  const std::string& t = SameTagline1M();
  Compare(state, {"/S"}, t, {{"sort_C", "LC_ALL=C sort " + Quote(t)}});
}
BENCHMARK(BM_SortSame1M)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Sort10M(benchmark::State& state) {
  const std::string& t = Taglines10M();
  Compare(state, {"/S"}, t, {{"sort_C", "LC_ALL=C sort " + Quote(t)}}, false);
}
BENCHMARK(BM_Sort10M)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortDedupe10M(benchmark::State& state) {
  const std::string& t = Taglines10M();
  Compare(state, {"/S", "/DM"}, t, {{"sort_uf", "sort -u -f " + Quote(t)}}, false);
}
BENCHMARK(BM_SortDedupe10M)->Iterations(3)->Unit(benchmark::kMillisecond);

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
  const std::string& m = MixedMessage();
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
