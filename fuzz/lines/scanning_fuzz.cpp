// Message reading and scanning: any bytes as a message file, read as the driver reads
// it, scanned and built into the list under settings taken from the first byte.
#include <cstdint>
#include <string>

#include "lines/comparison_key.h"
#include "lines/scanning.h"
#include "platform/dos_files.h"
#include "support/fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const uint8_t flags = size > 0 ? data[0] : 0;
  const std::string message(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  fuzz::WriteFile("msg.txt", message);

  ScanRules rules;
  rules.sortTag = flags & 1;
  rules.sortOrigin = flags & 2;
  rules.dedupeMem = flags & 4;
  rules.onlyTag = flags & 8;
  rules.onlyOrigin = !rules.onlyTag && (flags & 16);
  rules.anyLineTag = flags & 32;
  rules.anyLineOrigin = flags & 64;
  LineStore store;
  store.taglinePrefixes = {Prefix(DefaultTaglinePrefix)};
  store.originPrefixes = {Prefix(DefaultOriginPrefix)};
  if (flags & 128) AddPrefix(store.taglinePrefixes, "\xFF" "X");

  DosFiles files;
  TextReader reader(files);
  KESTRO_FUZZ_CHECK(reader.Open("msg.txt") == 0);
  std::string line;
  int64_t lines = 0;
  while (reader.ReadLine(line, 255)) {
    KESTRO_FUZZ_CHECK(line.size() <= 255);
    ScanLine(store, rules, line);
    ++lines;
  }
  KESTRO_FUZZ_CHECK(reader.error() == 0);
  reader.Close();
  KESTRO_FUZZ_CHECK(store.lineList.count() <= lines);
  if (!store.lineList.empty()) BuildList(store, rules);

  // The list's shape: taglines, one separator, origins; texts of at most 76 bytes.
  int separators = 0;
  int64_t counted = 0;
  for (LineNode* n = store.lineList.head(); n; n = n->next, ++counted) {
    if (n->kind == LineKind::Separator) {
      ++separators;
      continue;
    }
    KESTRO_FUZZ_CHECK(n->text().size() <= 76);
    KESTRO_FUZZ_CHECK((n->kind == LineKind::Tagline) == (separators == 0));
  }
  KESTRO_FUZZ_CHECK(counted == store.lineList.count());
  KESTRO_FUZZ_CHECK(separators == (store.lineList.empty() ? 0 : 1));
  FreeLines(store);
  return 0;
}
