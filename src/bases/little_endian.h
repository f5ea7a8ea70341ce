// The numbers of the bases' structures: little-endian, read from bytes whatever the
// machine's own order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestro {

inline uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

inline uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

}  // namespace kestro
