// Every key Kestro reads, as DOS key bytes: a plain byte, or 0 and then a scan code.
// The decoder, the terminfo table and every key loop name keys from here.
#pragma once

#include <cstdint>

namespace kestro {

constexpr uint8_t KeyExtended = 0;  // the scan code of an extended key follows
constexpr uint8_t KeyCtrlC = 3, KeyBackspace = 8, KeyTab = 9, KeyCtrlEnter = 10, KeyEnter = 13, KeyCtrlS = 19, KeyCtrlZ = 26,
                  KeyEsc = 27, KeySpace = 32, KeyDelete = 127;

namespace scan {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F6 = 0x40, F7 = 0x41, F10 = 0x44, ShiftF3 = 0x56, Home = 0x47,
                  Up = 0x48, PgUp = 0x49, Left = 0x4B,
                  Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53,
                  CtrlLeft = 0x73, CtrlRight = 0x74;
constexpr uint8_t CtrlAt = 0x03, ShiftTab = 0x0F;
// A letter was typed that the set of the text typed into lacks (no DOS key gives it).
constexpr uint8_t NoSuchLetter = 0xFE;
}  // namespace scan

// The editing and cursor keys' scan codes: plain, with Ctrl, with Alt.
struct CursorScan {
  uint8_t plain, ctrl, alt;
};
constexpr CursorScan HomeScan{scan::Home, 0x77, 0x97}, UpScan{scan::Up, 0x8D, 0x98},
    PgUpScan{scan::PgUp, 0x84, 0x99}, LeftScan{scan::Left, scan::CtrlLeft, 0x9B},
    RightScan{scan::Right, scan::CtrlRight, 0x9D}, EndScan{scan::End, 0x75, 0x9F},
    DownScan{scan::Down, 0x91, 0xA0}, PgDnScan{scan::PgDn, 0x76, 0xA1}, InsScan{scan::Ins, 0x92, 0xA2},
    DelScan{scan::Del, 0x93, 0xA3};

// F1-F10 run 3Bh.., with Shift 54h.., Ctrl 5Eh.., Alt 68h..; F11 and F12 come later.
// 0 for a number outside 1 to 12.
constexpr uint8_t FunctionScan(int number, bool shift, bool ctrl, bool alt) {
  if (number < 1 || number > 12) return 0;
  if (number <= 10) {
    const int base = ctrl ? 0x5E : alt ? 0x68 : shift ? 0x54 : scan::F1;
    return static_cast<uint8_t>(base + number - 1);
  }
  const int base = ctrl ? 0x89 : alt ? 0x8B : shift ? 0x87 : 0x85;
  return static_cast<uint8_t>(base + number - 11);
}

// Alt with a letter or digit gives its own scan code on DOS; 0 for other characters.
constexpr uint8_t AltScan(char32_t ch) {
  constexpr uint8_t Letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (ch >= 'a' && ch <= 'z') return Letters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return Letters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x78 + (ch - '1'));
  if (ch == '0') return 0x81;
  return 0;
}

}  // namespace kestro
