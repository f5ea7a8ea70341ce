// kestro-install's searches: the first part as golded.cfg, the second as goldkeys.cfg.
// The number and the key found are ones that no line uses.
#include <cstdint>
#include <string>

#include "install/installer.h"
#include "platform/dos_files.h"
#include "support/fuzz_support.h"

using namespace kestro;

namespace {

template <typename Each>
void EachNormalizedLine(const char* name, Each each) {
  DosFiles files;
  TextReader reader(files);
  if (reader.Open(name) != 0) return;
  std::string line;
  while (reader.ReadLine(line, 255)) {
    NormalizeConfigLine(line);
    each(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const auto parts = fuzz::Split(data, size, 2);
  fuzz::WriteFile("golded.cfg", parts[0]);
  fuzz::WriteFile("goldkeys.cfg", parts[1]);
  DosFiles files;

  TextReader golded(files);
  KESTRO_FUZZ_CHECK(golded.Open("golded.cfg") == 0);
  uint16_t number = 0;
  IoFailure failure;
  const SearchResult util = FindFreeUtilNumber(golded, "golded.cfg", number, failure);
  KESTRO_FUZZ_CHECK(util != SearchResult::Failed);
  if (util == SearchResult::Found) {
    KESTRO_FUZZ_CHECK(number >= 1);
    EachNormalizedLine("golded.cfg", [&](const std::string& l) { KESTRO_FUZZ_CHECK(UsedUtilNumber(l) != number); });
  }

  TextReader keys(files);
  KESTRO_FUZZ_CHECK(keys.Open("goldkeys.cfg") == 0);
  std::string key;
  const SearchResult free = FindFreeKey(keys, "goldkeys.cfg", key, failure);
  KESTRO_FUZZ_CHECK(free != SearchResult::Failed);
  if (free == SearchResult::Found) {
    KESTRO_FUZZ_CHECK(!key.empty());
    EachNormalizedLine("goldkeys.cfg", [&](const std::string& l) { KESTRO_FUZZ_CHECK(!LineBindsKey(l, key)); });
    KESTRO_FUZZ_CHECK(!KeyDisplayName(key).empty());
  }
  return 0;
}
