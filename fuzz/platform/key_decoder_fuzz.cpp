// The key decoder: any bytes from the terminal, in chunks at fuzzed times, with a few
// terminfo key strings. Every key comes out as a DOS key (a byte, or 0 and a scan code
// the keys table knows), and once time has passed nothing stays held back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "support/fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  d.AddKeyString("\x1bOA", {0, 0x48});
  d.AddKeyString("\x1b[11~", {0, 0x3B});
  d.AddKeyString("\x1b[1;5D", {0, 0x73});
  int64_t now = 1'000'000'000;
  size_t i = 0;
  std::vector<uint8_t> keys;
  while (i < size) {
    // A chunk: its length and the time that passed before it come from one byte.
    const uint8_t head = data[i++];
    const size_t length = std::min<size_t>(head & 0x1F, size - i);
    now += (head >> 5) * 10'000'000;  // 0 to 70 ms
    d.TimePassed(now);
    d.Feed(std::string(reinterpret_cast<const char*>(data) + i, length), now);
    i += length;
    uint8_t k;
    while (d.TakeKey(k)) keys.push_back(k);
    if (const auto deadline = d.Deadline()) KESTRO_FUZZ_CHECK(*deadline >= now - KeyDecoder::EscTimeoutNanos);
  }
  d.TimePassed(now + 10 * KeyDecoder::EscTimeoutNanos);
  uint8_t k;
  while (d.TakeKey(k)) keys.push_back(k);
  KESTRO_FUZZ_CHECK(!d.Deadline().has_value());
  // A 0 always comes with its scan code.
  for (size_t j = 0; j < keys.size(); ++j) {
    if (keys[j] != 0) continue;
    KESTRO_FUZZ_CHECK(j + 1 < keys.size());
    ++j;
  }
  d.EndOfInput();
  KESTRO_FUZZ_CHECK(d.TakeKey(k) && k == 27);
  return 0;
}
