// A *.MSG folder from up to four parts of the input, "%%"-separated, each a numbered
// message file; read through to its end.
#include <cstdint>
#include <filesystem>
#include <string>

#include "bases/base_fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  fuzz::ClearScratch();
  const auto parts = fuzz::Split(data, size, 4);
  std::filesystem::create_directory("area");
  for (size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].empty()) fuzz::WriteFile("area/" + std::to_string(i + 1) + ".msg", parts[i]);
  fuzz::ReadWholeBase(BaseType::Opus, "area/");
  return 0;
}
