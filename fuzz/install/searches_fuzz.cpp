// kestro-install's searches: the first part as golded.cfg, the second as goldkeys.cfg.
// The number and the key found are ones that no line uses; the character set named is
// a plain name.
#include <cstdint>
#include <string>

#include "install/config_file.h"
#include "install/installer.h"
#include "platform/dos_files.h"
#include "support/fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const auto parts = fuzz::Split(data, size, 2);
  fuzz::WriteFile("golded.cfg", parts[0]);
  fuzz::WriteFile("goldkeys.cfg", parts[1]);
  DosFiles files;
  IoFailure failure;
  ConfigFile golded, keys;
  KESTRO_FUZZ_CHECK(LoadConfigFile(files, "golded.cfg", golded, failure));
  KESTRO_FUZZ_CHECK(LoadConfigFile(files, "goldkeys.cfg", keys, failure));
  KESTRO_FUZZ_CHECK(golded.bytes == parts[0] && keys.bytes == parts[1]);

  uint16_t number = 0;
  if (FindFreeUtilNumber(golded, number) == SearchResult::Found) {
    KESTRO_FUZZ_CHECK(number >= 1 && number <= LastBindableUtil);
    for (size_t i = 0; i < golded.lines.size(); ++i) KESTRO_FUZZ_CHECK(UsedUtilNumber(golded.Text(i)) != number);
  }

  std::string key;
  if (FindFreeKey(keys, key) == SearchResult::Found) {
    KESTRO_FUZZ_CHECK(!key.empty());
    std::string line;
    for (size_t i = 0; i < keys.lines.size(); ++i) {
      line.assign(keys.Text(i));
      NormalizeConfigLine(line);
      KESTRO_FUZZ_CHECK(!LineBindsKey(line, key));
    }
    KESTRO_FUZZ_CHECK(!KeyDisplayName(key).empty());
  }

  for (char c : LocalCharset(golded))
    KESTRO_FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
  return 0;
}
