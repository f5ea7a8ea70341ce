// A JAM echo area of 100,000 messages (about 150 MB of text) read whole by
// `kestro --area`, beside `tr '\r' '\n' < area.jdt | grep -c '^\.\.\. '` in the same
// iteration; both are whole processes whose output comes back through a pipe. Kestro has
// no terminal and empty input, so every key is Esc: it reads, builds the list and ends.
// Counters: x_tr_grep, the ratio of the medians (at most 1.5 wanted), *_cpu_s the processor
// times, and peak_per_kept, Kestro's peak memory above what a process of nothing takes,
// over the bytes of the lines it keeps (under 2 wanted). idle_MB is the same peak for
// Kestro on an area of no message: what the program itself takes before any line (its
// code and libraries, mostly), and lines_per_kept the peak above that, over the same
// bytes: what the lines themselves cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_words.h"
#include "clean_child.h"
#include "platform/charset.h"
#include "support/base_writer.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;

constexpr int Messages = 100'000;
constexpr size_t TextBytes = 150u * 1000 * 1000;
constexpr int TaglinePool = 200'000;
constexpr int OriginPool = 5'000;

std::string Cyrillic(std::mt19937& random, int words) {
  static const char* const Vocabulary[] = {"привет", "фидо", "сисоп", "модем", "эха", "нода", "Ёлка", "поинт"};
  std::uniform_int_distribution<size_t> pick(0, std::size(Vocabulary) - 1);
  std::string s;
  for (int i = 0; i < words; ++i) s += (i ? " " : "") + std::string(Vocabulary[pick(random)]);
  return s;
}

// Messages as an echo carries them: kludges as JAM keeps them, greetings, quotes (most of
// the text), replies, one or two taglines from a pool that repeats, a tearline and an
// origin. Most messages are CP866, some CP437 (IBMPC), some UTF-8, a few name no set.
struct Area {
  ScratchDir dir{"area"};
  std::string base, jdt, output, kestro, empty;
  size_t keptBytes = 0;  // the distinct lines the run keeps, as their bytes

  Area() {
    base = (dir / "echo").string();
    jdt = base + ".jdt";
    output = (dir / "tags.txt").string();
    kestro = (fs::read_symlink("/proc/self/exe").parent_path() / "kestro").string();
    empty = (dir / "empty").string();
    test::JamWriter{empty};
    Write();
  }

  void Write() {
    std::mt19937 random(5020);
    std::uniform_int_distribution<int> percent(0, 99), words(4, 12), taglines(0, TaglinePool - 1),
        origins(0, OriginPool - 1);
    std::unordered_set<std::string> kept;
    test::JamWriter writer(base);
    const size_t perMessage = TextBytes / Messages;
    for (int n = 0; n < Messages; ++n) {
      const int p = percent(random);
      const Charset set = p < 80 ? Charset::Cp866 : p < 90 ? Charset::Cp437 : Charset::Utf8;
      std::string kludges = "\x01MSGID: 2:5020/" + std::to_string(n % 9999) + " " + std::to_string(n) + "\x01PID: GED+LNX 1.1.5";
      if (p < 97) kludges += std::string("\x01" "CHRS: ") + (set == Charset::Cp866 ? "CP866 2" : set == Charset::Cp437 ? "IBMPC 2" : "UTF-8 4");
      const auto letters = [&](const std::string& utf8) {
        return set == Charset::Utf8 ? utf8 : Encode(set, Decode(Charset::Utf8, utf8));
      };
      std::string text = "Hello, All!\r\r";
      while (text.size() < perMessage - 300) {
        const int k = percent(random);
        if (k < 60) text += " AB> " + RandomWords(random, words(random)) + "\r";
        else if (k < 80) text += letters(Cyrillic(random, words(random) / 2)) + "\r";
        else text += RandomWords(random, words(random)) + "\r";
      }
      const int tags = 1 + percent(random) % 2;
      for (int t = 0; t < tags; ++t) {
        const int which = taglines(random);
        std::mt19937 tagRandom(static_cast<uint32_t>(which));
        std::string tag = which % 3 == 0 ? Cyrillic(tagRandom, 6) + " #" + std::to_string(which)
                                         : RandomWords(tagRandom, 7) + " #" + std::to_string(which);
        text += "... " + letters(tag) + "\r";
        kept.insert(Encode(Charset::Cp866, Decode(Charset::Utf8, tag)));
      }
      const std::string origin = "Station " + std::to_string(origins(random)) + " of " + RandomWords(random, 3);
      kept.insert(origin);
      text += "--- GoldED+/LNX 1.1.5\r * Origin: " + origin + " (2:5020/" + std::to_string(n % 9999) + ")\r";
      writer.Add({text, kludges});
    }
    for (const std::string& k : kept) keptBytes += k.size();
  }
};

const Area& TheArea() {
  static const Area area;
  return area;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_JamArea100k(benchmark::State& state) {
  const Area& a = TheArea();
  std::vector<double> anchor, kestro, anchorCpu, kestroCpu;
  long peak = 0;
  const auto run = [&](const std::string& base) {
    fs::remove(a.output);
    const bench::Outcome k = bench::Spawn({a.kestro, a.output, "--area", "JAM", base, "/CS:CP866"});
    if (!WIFEXITED(k.status) || WEXITSTATUS(k.status) != 0) std::abort();
    return k;
  };
  const long idle = run(a.empty).peakKib;
  for (auto _ : state) {
    const bench::Outcome t = bench::Shell("tr '\\r' '\\n' < '" + a.jdt + "' | grep -c '^\\.\\.\\. '");
    anchor.push_back(t.seconds);
    anchorCpu.push_back(t.cpuSeconds);
    const bench::Outcome k = run(a.base);
    kestro.push_back(k.seconds);
    kestroCpu.push_back(k.cpuSeconds);
    peak = std::max(peak, k.peakKib);
  }
  state.counters["kestro_s"] = Median(kestro);
  state.counters["tr_grep_s"] = Median(anchor);
  state.counters["x_tr_grep"] = Median(kestro) / Median(anchor);
  state.counters["kestro_cpu_s"] = Median(kestroCpu);
  state.counters["tr_grep_cpu_s"] = Median(anchorCpu);
  state.counters["idle_MB"] = static_cast<double>(idle - bench::FloorKib()) / 1024.0;
  state.counters["kept_MB"] = static_cast<double>(a.keptBytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_per_kept"] =
      static_cast<double>(peak - bench::FloorKib()) * 1024.0 / static_cast<double>(a.keptBytes);
  state.counters["lines_per_kept"] = static_cast<double>(peak - idle) * 1024.0 / static_cast<double>(a.keptBytes);
}
BENCHMARK(BM_JamArea100k)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
