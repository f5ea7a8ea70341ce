// A Squish base from two parts of the input, "%%"-separated: the data file and the index;
// an empty index is left out, so the chain of frames is walked.
#include <cstdint>
#include <filesystem>

#include "bases/base_fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  fuzz::ClearScratch();
  const auto parts = fuzz::Split(data, size, 2);
  fuzz::WriteFile("a.sqd", parts[0]);
  if (!parts[1].empty()) fuzz::WriteFile("a.sqi", parts[1]);
  fuzz::ReadWholeBase(BaseType::Squish, "a");
  return 0;
}
