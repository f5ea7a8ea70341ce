// The fixed parts of the browser screen: the title, the rule, the list window's frame
// and the status line with its key hints.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "screen/key_hints.h"

namespace kestro {

class Machine;

// The browser's hints, left to right. A key of a new command gets its hint here (and its
// lines in the help window); the marquee scrolls in what the hints leave, and a hint
// that would leave it fewer than MinMarqueeWidth columns is not shown.
inline constexpr std::array<KeyHint, 4> BrowserHints = {{
    {"F1", "Help"},
    {"F2", "Options"},
    {"/", "Find"},
    {"Esc", "Quit"},
}};

// The same for a tagline file opened itself (kestro --edit): its save key in view.
inline constexpr std::array<KeyHint, 4> EditHints = {{
    {"F1", "Help"},
    {"F2", "Options"},
    {"^S", "Save"},
    {"Esc", "Quit"},
}};

inline constexpr int MinMarqueeWidth = 12;

// Where the marquee scrolls on the status line.
struct MarqueeSpan {
  int first = 24;  // its first column
  int width = 37;
};

// Draws the fixed parts; returns where the marquee goes between the hints and the gauge.
MarqueeSpan DrawTitleFrame(Machine& m, std::span<const KeyHint> hints = BrowserHints);

}  // namespace kestro
