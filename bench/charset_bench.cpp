// What reading a message in UTF-8 costs against the same size in CP437: the scan alone
// (the set named), and whole runs where the message itself decides. Each figure is
// reported as a ratio, beside grep counting the taglines of the same file through a pipe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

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

// The anchor: grep counting taglines, its count read back through a pipe.
double GrepSeconds(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  FILE* p = ::popen(("grep -c '^\\.\\.\\. ' '" + path + "'").c_str(), "r");
  if (!p) return 0;
  char buf[64];
  while (std::fgets(buf, sizeof buf, p)) benchmark::DoNotOptimize(buf);
  ::pclose(p);
  return Seconds(start);
}

double ScanSeconds(const std::string& path, Charset set) {
  DosFiles files;
  auto store = std::make_unique<LineStore>();
  Settings settings;
  settings.charset = set;
  const auto start = std::chrono::steady_clock::now();
  TextReader reader(files);
  if (reader.Open(path) != 0) return 0;
  std::string line;
  while (reader.ReadLine(line, IsMultiByte(set) ? 1020 : 255)) ScanLine(*store, settings, line);
  reader.Close();
  benchmark::DoNotOptimize(store->lineList.count());
  const double s = Seconds(start);
  store.reset();
  return s;
}

void BM_ScanUtf8AgainstCp437(benchmark::State& state) {
  const std::string& utf8 = Message(true);
  const std::string& cp437 = Message(false);
  double u = 0, c = 0, g = 0;
  for (auto _ : state) {
    const double us = ScanSeconds(utf8, Charset::Utf8);
    const double cs = ScanSeconds(cp437, Charset::Cp437);
    g += GrepSeconds(utf8);
    u += us;
    c += cs;
    state.SetIterationTime(us);
  }
  state.counters["utf8_over_cp437"] = u / c;
  state.counters["utf8_over_grep"] = u / g;
  state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(utf8)) * state.iterations());
}
BENCHMARK(BM_ScanUtf8AgainstCp437)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

double RunSeconds(const std::string& path, const std::vector<std::string>& switches) {
  const std::string output = (fs::temp_directory_path() / "kestro-bench-charset.txt").string();
  std::vector<std::string> args = {output, path};
  args.insert(args.end(), switches.begin(), switches.end());
  HeadlessMachine machine;
  machine.Key(27);
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(RunKestro(machine, args));
  return Seconds(start);
}

// Whole runs to the first key, the message deciding its set: the UTF-8 guess reads the
// file once more; a CP437 message answers it within its first bytes.
void BM_RunWithTheGuess(benchmark::State& state) {
  const std::string& utf8 = Message(true);
  const std::string& cp437 = Message(false);
  double guessed = 0, named = 0, c = 0, g = 0;
  for (auto _ : state) {
    const double gs = RunSeconds(utf8, {});
    named += RunSeconds(utf8, {"/CS:UTF-8"});
    c += RunSeconds(cp437, {});
    g += GrepSeconds(utf8);
    guessed += gs;
    state.SetIterationTime(gs);
  }
  state.counters["guessed_over_cp437"] = guessed / c;
  state.counters["named_over_cp437"] = named / c;
  state.counters["guessed_over_grep"] = guessed / g;
}
BENCHMARK(BM_RunWithTheGuess)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
