// The scan codes of the extended keys, read after a 0 key byte.
#pragma once

#include <cstdint>

namespace kestro::scan {

constexpr uint8_t F1 = 0x3B, F2 = 0x3C, Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B,
                  Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53,
                  CtrlLeft = 0x73, CtrlRight = 0x74;

}  // namespace kestro::scan
