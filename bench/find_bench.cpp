// Finding a text that no line holds, in a list of a million lines: the whole list walked,
// beside `grep -c -i` of the same text on the same lines read through a pipe, in the
// same iteration. Counters: the median times and their ratio (below 1: Kestro is faster).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_words.h"
#include "lines/line_search.h"
#include "lines/scanning.h"

#include "scratch_dir.h"
namespace kestro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Lines = 1'000'000;

// Russian words in UTF-8, turned into the 8-bit sets where needed.
std::string RussianWords(std::mt19937& random, int words) {
  static const char32_t* const Vocabulary[] = {U"модем", U"сисоп", U"эха",   U"нода",  U"поинт",   U"зона",
                                               U"Ёжик",  U"привет", U"ФидоНет", U"почта", U"Москва", U"лист"};
  std::uniform_int_distribution<size_t> pick(0, std::size(Vocabulary) - 1);
  std::u32string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += U' ';
    s += Vocabulary[pick(random)];
  }
  return Encode(Charset::Utf8, s);
}

struct Corpus {
  ScratchDir dir{"find"};
  std::string file;  // the same lines, one a line, for grep
  std::unique_ptr<LineStore> store;
  Charset set;

  Corpus(Charset s, bool russian) : set(s) {
    file = (dir / "lines.txt").string();
    store = std::make_unique<LineStore>();
    ScanRules rules;
    rules.charset = set;
    std::ofstream out(file, std::ios::binary);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(3, 9);
    for (int i = 0; i < Lines; ++i) {
      std::string t = russian ? RussianWords(random, length(random)) : RandomWords(random, length(random));
      if (set != Charset::Utf8 && russian) t = Encode(set, Decode(Charset::Utf8, t));
      t += " #" + std::to_string(i);
      const LineKind kind = i % 10 == 9 ? LineKind::Origin : LineKind::Tagline;
      AddLine(*store, rules, t, kind);
      out << t << '\n';
    }
    BuildList(*store, rules);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ThreadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ChildrenSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// grep's whole run, its count read back through a pipe.
double Grep(const Corpus& c, const std::string& bytes) {
  const std::string command = "cat '" + c.file + "' | grep -c -i -F -e '" + bytes + "'";
  const auto start = Clock::now();
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) std::abort();
  char buf[64];
  while (std::fgets(buf, sizeof buf, p)) {
  }
  ::pclose(p);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `guessed`: no set named, each line read in the set its bytes give (UTF-8 or CP437).
void FindNothing(benchmark::State& state, const Corpus& c, std::u32string_view typed, bool guessed = false) {
  const std::string bytes = Encode(c.set, typed);
  const LineList& list = c.store->lineList;
  // Wall times, and the processor time each side took (cat and grep together), which a
  // busy machine disturbs less.
  std::vector<double> grep, kestro, grepCpu, kestroCpu;
  for (auto _ : state) {
    const double children = ChildrenSeconds();
    grep.push_back(Grep(c, bytes));
    grepCpu.push_back(ChildrenSeconds() - children);
    const double cpu = ThreadSeconds();
    const auto start = Clock::now();
    const TextMatcher matcher(typed);
    const SearchHit hit = SearchLines(list, list.head(), 1, true, true, matcher, guessed ? LineSets{Charset::Cp437, true} : LineSets{c.set});
    kestro.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    kestroCpu.push_back(ThreadSeconds() - cpu);
    if (hit.node) std::abort();
  }
  state.counters["kestro_ms"] = Median(kestro) * 1000;
  state.counters["grep_ms"] = Median(grep) * 1000;
  state.counters["x_grep"] = Median(kestro) / Median(grep);
  state.counters["kestro_cpu_ms"] = Median(kestroCpu) * 1000;
  state.counters["grep_cpu_ms"] = Median(grepCpu) * 1000;
}

const Corpus& Cp437() {
  static const Corpus c(Charset::Cp437, false);
  return c;
}
const Corpus& Cp866() {
  static const Corpus c(Charset::Cp866, true);
  return c;
}
const Corpus& Utf8() {
  static const Corpus c(Charset::Utf8, true);
  return c;
}

void BM_FindNothing_Cp437_Rare(benchmark::State& s) { FindNothing(s, Cp437(), U"xyzzy"); }
// Starts on every "node" and "nodelist" and fails late.
void BM_FindNothing_Cp437_Near(benchmark::State& s) { FindNothing(s, Cp437(), U"Nodelists"); }
void BM_FindNothing_Cp866(benchmark::State& s) { FindNothing(s, Cp866(), U"Модемы"); }
void BM_FindNothing_Utf8(benchmark::State& s) { FindNothing(s, Utf8(), U"Модемы"); }
void BM_FindNothing_Guessed_Cp437(benchmark::State& s) { FindNothing(s, Cp437(), U"Nodelists", true); }
void BM_FindNothing_Guessed_Utf8(benchmark::State& s) { FindNothing(s, Utf8(), U"Модемы", true); }
BENCHMARK(BM_FindNothing_Guessed_Cp437)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing_Guessed_Utf8)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing_Cp437_Rare)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing_Cp437_Near)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing_Cp866)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing_Utf8)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestro
