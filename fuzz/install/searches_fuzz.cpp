// kestro-install's searches and its blocks: the first part as golded.cfg, the second as
// goldkeys.cfg. The numbers and keys found are ones that no line uses; the character set
// named is a plain name; blocks written into either file and taken out again leave it
// byte for byte as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "install/config_file.h"
#include "install/golded_setup.h"
#include "install/installer.h"
#include "platform/dos_files.h"
#include "support/fuzz_support.h"

using namespace kestro;

namespace {

// Written in and taken out: the bytes come back.
void RoundTrip(const ConfigFile& file, const std::vector<std::vector<std::string>>& blocks) {
  ConfigFile written = file;
  written.bytes = WithBlocks(file, blocks, file.LineEnd());
  written.lines = SplitLines(written.bytes);
  // The blocks written where the file's text ended; the same text earlier is the user's.
  std::vector<size_t> comments;
  for (size_t i = 0; i + 2 < written.lines.size(); ++i)
    for (const auto& block : blocks)
      if (written.lines[i].begin >= ContentEnd(file) && written.Text(i) == block[1] && written.Text(i + 1) == ";" &&
          written.Text(i + 2) == block[3])
        comments.push_back(i);
  KESTRO_FUZZ_CHECK(comments.size() == blocks.size());
  std::string kept = written.bytes;
  const std::vector<ByteRange> cuts = WrittenBlocks(written, comments);
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) kept.erase(it->begin, it->end - it->begin);
  KESTRO_FUZZ_CHECK(kept == file.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const auto parts = fuzz::Split(data, size, 2);
  fuzz::WriteFile("golded.cfg", parts[0]);
  fuzz::WriteFile("goldkeys.cfg", parts[1]);
  DosFiles files;
  IoFailure failure;
  HostEnvironment env;  // no variables, no home: nothing outside the scratch folder
  GoldedSetup setup;
  ConfigFile keys;
  // An INCLUDE may name a file that is not there: that is a failure, not a fault.
  const bool read = ReadGoldedSetup(files, env, files.Resolve("golded.cfg"), setup, failure);
  KESTRO_FUZZ_CHECK(LoadConfigFile(files, "goldkeys.cfg", keys, failure));
  KESTRO_FUZZ_CHECK(keys.bytes == parts[1]);

  if (read) {
    KESTRO_FUZZ_CHECK(setup.golded.bytes == parts[0]);
    for (uint16_t n : FreeUtilNumbers(setup.usedNumbers, 3)) {
      KESTRO_FUZZ_CHECK(n >= 1 && n <= LastBindableUtil);
      for (size_t i = 0; i < setup.golded.lines.size(); ++i) KESTRO_FUZZ_CHECK(UsedUtilNumber(setup.golded.Text(i)) != n);
    }
    for (char c : KnownCharset(setup.localSet))
      KESTRO_FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
    std::vector<std::vector<std::string>> blocks;
    uint16_t n = 1;
    for (HookKind kind : AllHooks) blocks.push_back(UtilEntryLines(kind, n++, "/usr/bin/kestro", EntryOptionsFor(setup)));
    RoundTrip(setup.golded, blocks);
  }

  const std::vector<std::string> free = FreeKeys(keys, 3);
  std::string line;
  for (const std::string& key : free) {
    KESTRO_FUZZ_CHECK(!KeyDisplayName(key).empty());
    for (size_t i = 0; i < keys.lines.size(); ++i) {
      line.assign(keys.Text(i));
      NormalizeConfigLine(line);
      KESTRO_FUZZ_CHECK(!LineBindsKey(line, key));
    }
  }
  std::vector<std::vector<std::string>> keyBlocks;
  uint16_t n = 1;
  for (HookKind kind : AllHooks) keyBlocks.push_back(KeyBindingLines(kind, kind == HookKind::Area ? "^F9" : "@F1", n++));
  RoundTrip(keys, keyBlocks);
  return 0;
}
