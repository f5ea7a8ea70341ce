/*
 * Translates each console key event into zero or more bytes on the caller's queue. Feed settles
 * the modifiers, then tries cursor keys, function keys, named keys and Alt with a letter or digit
 * before it falls back to the UTF-16 unit typed. Character turns what remains into a plain byte,
 * an extended pair or nothing. A surrogate pair spans two events, so events must be fed in order
 * to the same object.
 */
#include "platform/console_keys.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kestro {

namespace {

// Windows virtual-key codes.
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                   Escape = 0x1B, Space = 0x20, F1 = 0x70, F12 = 0x7B;
}  // namespace vk

struct CursorKey {
  uint16_t virtualKey;
  CursorScan scan;
};
constexpr CursorKey CursorKeys[] = {
    {0x21, PgUpScan}, {0x22, PgDnScan}, {0x23, EndScan},  {0x24, HomeScan}, {0x25, LeftScan},
    {0x26, UpScan},   {0x27, RightScan}, {0x28, DownScan}, {0x2D, InsScan},  {0x2E, DelScan},
};

void Extended(uint8_t scan, std::deque<uint8_t>& keys) {
  keys.push_back(KeyExtended);
  keys.push_back(scan);
}

}  // namespace

void ConsoleKeys::Feed(const ConsoleKeyEvent& e, std::deque<uint8_t>& keys) {
  using namespace console_state;
  // Alt held while digits are typed on the keypad gives the character when Alt is let go.
  if (!e.down) {
    // The flags are passed as false because Character would otherwise look for an Alt scan code
    // instead of typing the character.
    if (e.virtualKey == vk::Menu && e.unit != 0) Character(e.unit, false, false, false, keys);
    return;
  }
  const bool shift = e.controlState & Shift;
  bool ctrl = e.controlState & (LeftCtrl | RightCtrl);
  bool alt = e.controlState & (LeftAlt | RightAlt);
  // AltGr comes as right Alt with left Ctrl; what it types is a character of its own.
  if (e.unit != 0 && (e.controlState & RightAlt) && (e.controlState & LeftCtrl)) ctrl = alt = false;
  // A repeat count of 0 still counts as one press.
  for (uint16_t n = 0; n < (e.repeat ? e.repeat : 1); ++n) {
    if (e.virtualKey == vk::Shift || e.virtualKey == vk::Control || e.virtualKey == vk::Menu) return;
    bool cursor = false;
    for (const CursorKey& k : CursorKeys) {
      if (k.virtualKey == e.virtualKey) {
        // Ctrl wins over Alt when both are held, and Shift makes no difference here.
        Extended(ctrl ? k.scan.ctrl : alt ? k.scan.alt : k.scan.plain, keys);
        cursor = true;
      }
    }
    if (cursor) continue;
    if (e.virtualKey >= vk::F1 && e.virtualKey <= vk::F12) {
      // F12 gives 0x7B - 0x70 + 1 = 12; a scan of 0 means the combination yields no key.
      if (const uint8_t s = FunctionScan(e.virtualKey - vk::F1 + 1, shift, ctrl, alt)) Extended(s, keys);
      continue;
    }
    // Chosen by key, not by unit, since modifiers change the unit: Ctrl-Enter types a line feed
    // but must arrive as KeyEnter.
    switch (e.virtualKey) {
      case vk::Return: Character(KeyEnter, shift, ctrl, alt, keys); continue;
      case vk::Tab: Character(KeyTab, shift, ctrl, alt, keys); continue;
      case vk::Back: Character(KeyBackspace, shift, ctrl, alt, keys); continue;
      case vk::Escape: Character(KeyEsc, shift, ctrl, alt, keys); continue;
      case vk::Space: Character(' ', shift, ctrl, alt, keys); continue;
      default: break;
    }
    // With Alt the letter and digit keys are named by their key, whatever the layout types.
    if (alt && ((e.virtualKey >= '0' && e.virtualKey <= '9') || (e.virtualKey >= 'A' && e.virtualKey <= 'Z'))) {
      Character(static_cast<char32_t>(e.virtualKey), shift, ctrl, alt, keys);
      continue;
    }
    if (e.unit >= 0xD800 && e.unit < 0xDC00) {
      highSurrogate_ = e.unit;
      return;
    }
    char32_t ch = e.unit;
    if (e.unit >= 0xDC00 && e.unit < 0xE000) {
      if (highSurrogate_ == 0) return;
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      ch = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (e.unit - 0xDC00);
      highSurrogate_ = 0;
    }
    // Ctrl with 2 (or @) types nothing on Windows; on DOS it is Ctrl-@.
    if (ch == 0 && ctrl && e.virtualKey == '2') {
      Extended(scan::CtrlAt, keys);
      continue;
    }
    if (ch != 0) Character(ch, shift, ctrl, alt, keys);
  }
}

void ConsoleKeys::Character(char32_t ch, bool shift, bool ctrl, bool alt, std::deque<uint8_t>& keys) {
  // Alt is decided first, so a character without an Alt scan code queues nothing.
  if (alt) {
    if (const uint8_t scan = AltScan(ch)) Extended(scan, keys);
    return;
  }
  switch (ch) {
    case KeyEnter: keys.push_back(ctrl ? KeyCtrlEnter : KeyEnter); return;
    case KeyTab:
      if (shift) Extended(scan::ShiftTab, keys); else keys.push_back(KeyTab);
      return;
    case KeyBackspace: case KeyDelete: keys.push_back(KeyBackspace); return;
    case KeyEsc: keys.push_back(KeyEsc); return;
    case ' ':
      if (ctrl) Extended(scan::CtrlAt, keys); else keys.push_back(KeySpace);
      return;
    default: break;
  }
  // Ctrl with a letter already arrives as its control code, such as 3 for Ctrl-C.
  if (ch < 0x20) {
    keys.push_back(static_cast<uint8_t>(ch));
    return;
  }
  std::string bytes;
  // A letter the set lacks still queues a key; other missing characters are dropped.
  if (TypedBytes(set_, ch, bytes)) {
    for (char b : bytes) keys.push_back(static_cast<uint8_t>(b));
  } else if (IsTypedLetter(ch)) {
    Extended(scan::NoSuchLetter, keys);
  }
}

}  // namespace kestro
