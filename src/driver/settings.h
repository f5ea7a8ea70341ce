// The run options, one record for the whole run.
#pragma once

#include <cstdint>

namespace kestro {

constexpr uint16_t DefaultScreenSaverTicks = 1091;

struct Settings {
  bool sortTag = false;
  bool sortOrigin = false;
  bool dedupeMem = false;
  bool dedupeDisk = false;
  bool onlyTag = false;
  bool onlyOrigin = false;
  bool anyLineTag = false;
  bool anyLineOrigin = false;
  bool sound = false;  // the "Sounds" option
  bool deleteSource = false;
  uint16_t screenSaverTicks = DefaultScreenSaverTicks;  // 0: never
};

}  // namespace kestro
