// A JAM base from three parts of the input, "%%"-separated: the index, the headers, the
// texts; read through to its end.
#include <cstdint>

#include "bases/base_fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  fuzz::ClearScratch();
  const auto parts = fuzz::Split(data, size, 3);
  fuzz::WriteFile("a.jdx", parts[0]);
  fuzz::WriteFile("a.jhr", parts[1]);
  fuzz::WriteFile("a.jdt", parts[2]);
  fuzz::ReadWholeBase(BaseType::Jam, "a");
  return 0;
}
