// A whole headless run: fuzzed message, output file, switches (one a line), key script
// and, when a fifth part is there, a file operation that fails (its first byte the
// operation, its second how many such calls pass first). Whatever happens, no line of
// the old output file is lost (each keeps a line of its comparison key: "Keep the 1st"
// trades a line for a similar one), no temporary file is left, and the terminal is
// given back.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser/run.h"
#include "driver/driver.h"
#include "lines/comparison_key.h"
#include "platform/dos_files.h"
#include "platform/headless_machine.h"
#include "support/fuzz_support.h"

using namespace kestro;

namespace {

// How many content lines of each comparison key the file holds, each line read as the
// run read it: its first 77 characters in its own set.
std::map<std::string, int> KeysOf(const char* name, const ScanRules& rules) {
  std::map<std::string, int> keys;
  DosFiles files;
  TextReader reader(files);
  if (reader.Open(name) != 0) return keys;
  std::string line;
  while (reader.ReadLine(line, rules.sets().Holds(Charset::Utf8) ? 77 * 4 : 77)) {
    const Charset set = ScanSetOf(rules, line);
    line.resize(CharsPrefixBytes(set, line, 77));
    ++keys[KeyOf(line, set)];
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  fuzz::ClearScratch();
  const auto parts = fuzz::Split(data, size, 5);
  fuzz::WriteFile("msg.txt", parts[0]);
  fuzz::WriteFile("out.txt", parts[1]);

  std::vector<std::string> args = {"out.txt", "msg.txt"};
  std::istringstream switches(parts[2]);
  for (std::string s; std::getline(switches, s) && args.size() < 12;) {
    // No configuration file to read: the switches fuzzer covers those.
    s = fuzz::Confined(s);
    // A /FILE: named like a temporary file would pass for a leftover one.
    std::string upper = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("KESTRO-") != std::string::npos) continue;
    if (s.size() > 2 && (s[1] == 'C' || s[1] == 'c') && (s[2] == ':' || s[2] == 'O' || s[2] == 'o')) continue;
    args.push_back(s);
  }

  HeadlessMachine m;
  m.maxTicks = 2'000'000;
  if (parts[4].size() >= 2) {
    // Every operation but Erase, whose failure leaves the temporary file by design.
    constexpr FileOp Faults[] = {FileOp::Open, FileOp::Create, FileOp::Read, FileOp::Write,
                                 FileOp::Flush, FileOp::Close, FileOp::Rename};
    const FileOp failing = Faults[static_cast<uint8_t>(parts[4][0]) % 7];
    int pass = static_cast<uint8_t>(parts[4][1]) % 16;
    m.Files().inject = [failing, pass](FileOp op, const std::string&) mutable {
      return op == failing && pass-- <= 0 ? (op == FileOp::Write ? ENOSPC : EIO) : 0;
    };
  }
  for (unsigned char k : parts[3]) m.Key(k);
  for (int i = 0; i < 200; ++i) m.Key(27);  // then every dialog and the browser end
  Run run(m);
  RunKestro(run, args);
  // The old file is keyed only now, in the set the run settled on.
  const ScanRules& rules = run.settings;
  fuzz::WriteFile("oracle-before.bin", parts[1]);
  const auto before = KeysOf("oracle-before.bin", rules);

  KESTRO_FUZZ_CHECK(!m.fullScreen);
  KESTRO_FUZZ_CHECK(m.restored);
  for (const auto& e : std::filesystem::directory_iterator(fuzz::ScratchDir()))
    KESTRO_FUZZ_CHECK(!e.path().filename().string().starts_with(".kestro-"));
  const auto after = KeysOf("out.txt", rules);
  for (const auto& [key, count] : before) {
    const auto it = after.find(key);
    KESTRO_FUZZ_CHECK(it != after.end() && it->second >= count);
  }
  return 0;
}
