/*
 * Checks that console key events become the bytes a DOS program reads from its keyboard. Each case
 * feeds a row of events to one translator, which adds zero, one or more bytes per event to a
 * queue, and the whole queue is compared.
 */
#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/keys.h"

namespace kestro::test {
namespace {

using namespace console_state;

std::vector<uint8_t> Keys(std::initializer_list<ConsoleKeyEvent> events) {
  // One translator serves the whole row of events, because some keys need more than one: the two
  // halves of a surrogate pair give a single answer.
  ConsoleKeys translator;
  std::deque<uint8_t> keys;
  for (const ConsoleKeyEvent& e : events) translator.Feed(e, keys);
  return {keys.begin(), keys.end()};
}

ConsoleKeyEvent Down(uint16_t vk, char16_t unit = 0, uint32_t state = 0) { return {true, 1, vk, unit, state}; }

// The same DOS bytes the terminal decoder gives for the same keys.
TEST(ConsoleKeys, EventsBecomeDosKeyBytes) {
  struct Case {
    const char* what;
    std::initializer_list<ConsoleKeyEvent> events;
    std::vector<uint8_t> bytes;
  };
  // A key without a character gives 0 and then a scan code, so F2 with Shift is 0, 0x55. With Alt
  // the virtual key decides: X gives 0x2D although the layout types 'ч'. Right Alt together with
  // left Ctrl is AltGr, which types its character instead. The character from Alt with the keypad
  // comes with the release of Alt, the one release here that types something.
  const Case cases[] = {
      {"letter", {Down('A', u'a')}, {'a'}},
      {"key up and modifiers alone type nothing", {{false, 1, 'A', u'a', 0}, Down(0x10, 0, Shift), Down(0x11)}, {}},
      {"held key repeats", {{true, 3, 'X', u'x', 0}}, {'x', 'x', 'x'}},
      {"CP437 letter", {Down(0xDE, u'é')}, {0x82}},
      {"no CP437 glyph: told", {Down(0, u'€')}, {0, scan::NoSuchLetter}},
      {"Enter, Ctrl-Enter", {Down(0x0D, u'\r'), Down(0x0D, u'\n', LeftCtrl)}, {KeyEnter, KeyCtrlEnter}},
      {"Tab, Shift-Tab", {Down(0x09, u'\t'), Down(0x09, u'\t', Shift)}, {KeyTab, 0, scan::ShiftTab}},
      {"Backspace, Ctrl-Backspace", {Down(0x08, 8), Down(0x08, 0x7F, LeftCtrl)}, {KeyBackspace, KeyBackspace}},
      {"Esc", {Down(0x1B, 27)}, {KeyEsc}},
      {"Ctrl-letter", {Down('C', 3, LeftCtrl)}, {KeyCtrlC}},
      {"Ctrl-@ and Ctrl-Space", {Down('2', 0, LeftCtrl), Down(0x20, u' ', RightCtrl)}, {0, scan::CtrlAt, 0, scan::CtrlAt}},
      {"cursor keys plain, Ctrl, Alt", {Down(0x26), Down(0x25, 0, LeftCtrl), Down(0x22, 0, LeftAlt)},
       {0, scan::Up, 0, scan::CtrlLeft, 0, PgDnScan.alt}},
      {"Ins, Del, Home, End", {Down(0x2D), Down(0x2E), Down(0x24), Down(0x23)},
       {0, scan::Ins, 0, scan::Del, 0, scan::Home, 0, scan::End}},
      {"function keys", {Down(0x70), Down(0x71, 0, Shift), Down(0x79, 0, LeftCtrl), Down(0x7B, 0, LeftAlt)},
       {0, scan::F1, 0, 0x55, 0, 0x67, 0, 0x8C}},
      {"Alt-letter by its key, whatever the layout types", {Down('X', u'ч', LeftAlt), Down('1', u'1', RightAlt)},
       {0, 0x2D, 0, 0x78}},
      {"AltGr types its character", {Down('Q', u'@', RightAlt | LeftCtrl)}, {'@'}},
      {"Alt with the keypad: the character on release", {Down(0x62, 0, LeftAlt), {false, 1, 0x12, u'é', 0}}, {0x82}},
      {"surrogate pair without a glyph", {Down(0, 0xD83D), Down(0, 0xDE00)}, {0, scan::NoSuchLetter}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.events), c.bytes) << c.what;
}

}  // namespace
}  // namespace kestro::test
