// Key scripts written as text: "{L}" and the like name keys, everything else is typed.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/headless_machine.h"

namespace kestro::test {

// {L} {R} {U} {DN} {H} {E} {PU} {PD} {I} {D} {CL} {CR} {F1} {F2} {F3} {SF3} {F6} {F7} {F10}: extended keys;
// {BS} {TAB} {ENTER} {ESC} {LF} {^Z} {^S} {SP}: plain bytes.
inline void ScriptKeys(HeadlessMachine& m, std::string_view keys) {
  struct Name { std::string_view name; bool extended; uint8_t code; };
  static constexpr Name Names[] = {
      {"L", true, scan::Left},      {"R", true, scan::Right},      {"U", true, scan::Up},
      {"DN", true, scan::Down},     {"H", true, scan::Home},       {"E", true, scan::End},
      {"PU", true, scan::PgUp},     {"PD", true, scan::PgDn},      {"I", true, scan::Ins},
      {"D", true, scan::Del},       {"CL", true, scan::CtrlLeft},  {"CR", true, scan::CtrlRight},
      {"F1", true, scan::F1},       {"F2", true, scan::F2},        {"F6", true, scan::F6},
      {"F10", true, scan::F10},     {"^S", false, 19},             {"BS", false, 8},
      {"F3", true, scan::F3},       {"SF3", true, scan::ShiftF3}, {"F7", true, scan::F7},
      {"TAB", false, 9},            {"ENTER", false, 13},          {"ESC", false, 27},
      {"LF", false, 10},            {"^Z", false, 26},             {"SP", false, 32},
  };
  for (size_t i = 0; i < keys.size();) {
    if (keys[i] == '{') {
      const size_t end = keys.find('}', i);
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed key name");
      const std::string_view name = keys.substr(i + 1, end - i - 1);
      bool found = false;
      for (const Name& n : Names) {
        if (n.name != name) continue;
        if (n.extended) m.Extended(n.code); else m.Key(n.code);
        found = true;
      }
      if (!found) throw std::invalid_argument("unknown key name " + std::string(name));
      i = end + 1;
    } else {
      m.Key(static_cast<uint8_t>(keys[i++]));
    }
  }
}

}  // namespace kestro::test
