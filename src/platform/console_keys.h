// Turns the key events of a Windows console (ReadConsoleInputW's KEY_EVENT records)
// into DOS key bytes: a plain byte, or 0 followed by a scan code, the same bytes the
// terminal's decoder gives for the same keys. Pure, so that it is tested on every system.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/charset.h"

namespace kestro {

// The fields of a KEY_EVENT_RECORD that matter, with the Windows values.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtualKey = 0;
  char16_t unit = 0;  // the UTF-16 unit typed, 0 for none
  uint32_t controlState = 0;
};

namespace console_state {
constexpr uint32_t RightAlt = 0x0001, LeftAlt = 0x0002, RightCtrl = 0x0004, LeftCtrl = 0x0008, Shift = 0x0010;
}

class ConsoleKeys {
 public:
  void Feed(const ConsoleKeyEvent& event, std::deque<uint8_t>& keys);
  // Typed characters come as their bytes in this set (one key each); one it lacks is no key.
  void SetCharset(Charset set) { set_ = set; }

 private:
  void Character(char32_t ch, bool shift, bool ctrl, bool alt, std::deque<uint8_t>& keys);
  char16_t highSurrogate_ = 0;
  Charset set_ = Charset::Cp437;
};

}  // namespace kestro
