/*
 * Drives the browser's find line with scripted keys and checks the line under the bar, the status
 * row, the colours and the beeps. A test fills the list with Collect, queues keys and checks in
 * one script on the machine, then calls Browse, which works through it; a check therefore sees
 * what the keys queued before it have done. Two tables run one test body each, for the search
 * behaviour and for letter folding in several character sets. The single tests after them follow
 * the colours, the window, a resize and the marquee while the find line is open.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "platform/headless_machine.h"
#include "support/key_script.h"

namespace kestro::test {
namespace {

using Texts = std::vector<std::string>;

// "sysop" is in the first and fourth lines and "echo" in the first and fifth, so a search has a
// next match to go to and an end to wrap round. The byte \x82 is é in CP437.
const Texts Tags = {"Modem sysop echo", "Caf\x82 au lait", "Nodelist of zone 2", "sysop's corner", "Echo mail"};
const Texts Origins = {"Moscow BBS", "Fido Station"};

class FindLineTest : public BrowseTest {
 protected:
  // Key names in braces as ScriptKeys reads them; everything else is typed as a terminal
  // sends characters (UTF-8 here).
  void Keys(std::string_view script) {
    // Each pass takes one braced key or one run of plain text, so the script's order is kept:
    // "{DN}/sysop{ENTER}" is queued as {DN}, then /sysop, then {ENTER}.
    for (size_t i = 0; i < script.size();) {
      if (script[i] == '{') {
        const size_t end = script.find('}', i);
        ScriptKeys(machine, script.substr(i, end - i + 1));
        i = end + 1;
      } else {
        // With no further brace find gives npos; the minimum turns that into the script's end, so
        // the last run is typed whole and the loop stops.
        const size_t end = std::min(script.find('{', i), script.size());
        machine.TypeText(script.substr(i, end - i));
        i = end;
      }
    }
  }
  // Row 24 is the status row on a 25-row screen only; the test that resizes reads its rows by
  // number instead.
  std::string Status(int column, int length) const { return machine.Text(24, column, length); }
  // The bar row's attributes over the text columns of a line.
  std::vector<uint8_t> BarAttrs(int from, int length) const { return machine.Attrs(run->view.barRow + 3, from, length); }
};

struct Search {
  const char* what;
  const char* keys;
  const char* current;  // the line under the bar once the keys are done
  // Left empty it asks for nothing, because an empty string is found at position 0 of any text.
  const char* alert = "";  // a status message that shows then
  // Counts the beeps of the whole script. In "/sysop{ENTER}nn" the first n reaches the fourth line
  // silently and the second wraps to the first line with a beep, which makes 1.
  int bells = 0;
};

// Over Tags and Origins in CP437, Sounds on; each case from the top of the list.
const Search Searches[] = {
    {"typed text, the line it opened on counts", "/sysop{ENTER}", "Modem sysop echo"},
    {"from the line it opened on", "{DN}/sysop{ENTER}", "sysop's corner"},
    {"case-blind", "/ECHO MAIL{ENTER}", "Echo mail"},
    {"accents in the line folded", "/cafe{ENTER}", "Caf\x82 au lait"},
    {"accents typed folded", "/CAFÉ AU{ENTER}", "Caf\x82 au lait"},
    {"punctuation counts as typed: the bar stays on the last match", "{DN}/sysops{ENTER}", "sysop's corner", "", 1},
    {"blanks count as typed", "/modemsysop{ENTER}", "Modem sysop echo", "", 1},
    {"nothing holds it: the bar stays, one beep", "{DN}{DN}/xyzzy{ENTER}", "Nodelist of zone 2", "", 1},
    {"each key moves the bar at once", "/no{ESC}/s{ENTER}", "Modem sysop echo"},
    {"the text grows, the bar goes on", "{DN}/e{ENTER}", "Caf\x82 au lait"},
    {"wraps round the end while typing", "{E}/modem{ENTER}", "Modem sysop echo"},
    {"goes on into the origins", "/moscow{ENTER}", "Moscow BBS"},
    {"Esc puts the bar back", "{DN}/fido{ESC}", "Caf\x82 au lait"},
    {"Up closes and moves", "/nodelist{U}", "Caf\x82 au lait"},
    {"Down closes and moves past the separator", "/echo mail{DN}", "Moscow BBS"},
    {"F7 opens it too", "{F7}nodelist{ENTER}", "Nodelist of zone 2"},
    {"F3 finds the next", "/sysop{ENTER}{F3}", "sysop's corner"},
    {"n finds the next", "/sysop{ENTER}n", "sysop's corner"},
    {"F3 wraps to the top and says so", "/sysop{ENTER}nn", "Modem sysop echo", "wrapped to the first line", 1},
    {"Shift-F3 wraps to the end and says so", "/sysop{ENTER}{SF3}", "sysop's corner", "wrapped to the last line", 1},
    {"N finds the one before", "/echo{ENTER}nN", "Modem sysop echo"},
    {"N from an origin passes the separator", "/echo mail{ENTER}{TAB}N", "Echo mail"},
    {"F3 inside the find line goes on", "/sysop{F3}{ENTER}", "sysop's corner"},
    {"Shift-F3 inside the find line goes back", "/o{F3}{F3}{SF3}{ENTER}", "Nodelist of zone 2"},
    {"F3 where nothing holds it", "/corner{ENTER}{D}{F3}", "Echo mail", "Text not found", 1},
    {"the previous text is offered again", "/corner{ENTER}{H}/{ENTER}", "sysop's corner"},
    {"typing over the offered text starts anew", "/corner{ENTER}{H}/echo m{ENTER}", "Echo mail"},
    {"Backspace edits the offered text", "/cornerx{ENTER}{H}/{BS}{ENTER}", "sysop's corner", "", 1},
    {"Esc does not keep its text", "/corner{ENTER}{H}/zone{ESC}n", "sysop's corner"},
    {"Home, Left and Del edit inside the text", "/xorner{H}{D}c{E}{L}{L}{ENTER}", "sysop's corner", "", 1},
    {"n with nothing looked for yet opens the find line", "nnodelist{ENTER}", "Nodelist of zone 2"},
    {"a deleted line is not found", "/nodelist{ENTER}{D}{H}/{ENTER}", "Modem sysop echo", "", 1},
    {"the line undone is found again", "/nodelist{ENTER}{D}{^Z}{H}n", "Nodelist of zone 2"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Search; a failing case is then reported by its description.
void PrintTo(const Search& s, std::ostream* os) { *os << s.what; }

class FindSearch : public FindLineTest, public ::testing::WithParamInterface<Search> {};

// In "/cornerx{ENTER}{H}/{BS}{ENTER}" the x matches nothing and gives the one beep, Enter keeps
// "cornerx" all the same, and Backspace on the offered text leaves "corner", which is found.
TEST_P(FindSearch, EndsOnTheLineItShould) {
  const Search& c = GetParam();
  run->settings.sound = true;
  Collect(Tags, Origins);
  Keys(c.keys);
  // Only queued here; it runs inside Browse after the case's last key. The reference to the
  // parameter stays good because GoogleTest keeps it for the length of the test.
  machine.Then([this, &c] {
    EXPECT_EQ(Current(), c.current);
    EXPECT_NE(Status(23, 39).find(c.alert), std::string::npos) << Status(23, 39);
    EXPECT_EQ(static_cast<int>(machine.bells.size()), c.bells);
    ExpectConsistent();
  });
  Browse(*run);
  // If Browse came back early, queued checks would be skipped without a failure; this catches
  // that.
  EXPECT_TRUE(machine.ScriptDone());
}

// Test names may not hold blanks or punctuation, so the index is used and not the description;
// inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, FindSearch, ::testing::ValuesIn(Searches),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

struct SetCase {
  Charset set;
  Texts tags;  // UTF-8, stored in the set
  const char* typed;
  const char* current;
};

const Texts Russian = {"Привет всем", "Ёлки-палки", "ёжик в тумане", "Цитата: Grüße"};
// "Koeln" is a near miss: KOLN has to match Köln with ö taken as o, not as oe.
const Texts German = {"Grüße aus Köln", "Koeln"};
// The folding expected here takes ё as е, ü as u and ß as ss, so "grusse" finds "Grüße" and "елки"
// finds "Ёлки-палки".
const SetCase SetCases[] = {
    {Charset::Cp866, Russian, "ПРИВЕТ", "Привет всем"},
    {Charset::Cp866, Russian, "елки", "Ёлки-палки"},
    {Charset::Cp866, Russian, "ЕЖИК В", "ёжик в тумане"},
    {Charset::Koi8R, Russian, "тумане", "ёжик в тумане"},
    {Charset::Cp1251, {"Привет", "Моя: цитата"}, "моя:", "Моя: цитата"},
    {Charset::Utf8, Russian, "ЦИТАТА: GRUSSE", "Цитата: Grüße"},
    {Charset::Utf8, Russian, "ЁЖИК", "ёжик в тумане"},
    {Charset::Iso8859_1, German, "KOLN", "Grüße aus Köln"},
    {Charset::Iso8859_1, German, "grusse", "Grüße aus Köln"},
};

class FindInSet : public FindLineTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(FindInSet, FindsByLetters) {
  const SetCase& c = GetParam();
  // The lines and the keyboard must use the same set, or the typed bytes would not compare with
  // the stored ones.
  run->settings.charset = c.set;
  machine.SetKeyCharset(c.set);
  // The bar starts on a line that holds none of the typed texts, so a case passes only if the
  // search moves it. Without this line "ПРИВЕТ" would pass with no search at all.
  Texts tags = {"first line"};
  for (const std::string& t : c.tags) tags.push_back(Encode(c.set, Decode(Charset::Utf8, t)));
  Collect(tags, {});
  Keys(std::string("/") + c.typed + "{ENTER}");
  machine.Then([this, &c] {
    EXPECT_EQ(Encode(Charset::Utf8, Decode(c.set, Current())), c.current);
    EXPECT_EQ(machine.keyCharset(), c.set) << "the find line gives the key set back";
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Table, FindInSet, ::testing::ValuesIn(SetCases),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

TEST_F(FindLineTest, ShowsTheTextTheMatchAndWhetherItWrapped) {
  run->settings.sound = false;
  Collect(Tags, Origins);
  std::string before;
  // Queued ahead of the first key, so it keeps the status row as it is before the find line covers
  // it.
  machine.Then([&] { before = machine.Row(24); });
  Keys("{DN}/SYSOP");
  machine.Then([this] {
    EXPECT_EQ(Status(1, 12), "Find: SYSOP ");
    EXPECT_EQ(Current(), "sysop's corner");
    // "sysop" is the first five characters of the line, from column 2.
    const auto attrs = BarAttrs(1, 8);
    // Column 1 lies before the text, columns 2 to 6 carry the match in 0x1E, and 7 and 8 are back
    // in the bar's 0x1F.
    EXPECT_EQ(attrs, (std::vector<uint8_t>{0x1F, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1F, 0x1F}));
    EXPECT_EQ(machine.Attrs(24, 7, 1)[0], 0x1F);
    EXPECT_EQ(machine.CursorRow(), 24);
    // "Find: " fills columns 1 to 6 and the five typed letters 7 to 11, which leaves the cursor on
    // 12.
    EXPECT_EQ(machine.CursorColumn(), 12);
  });
  Keys("{F3}");
  machine.Then([this] {
    EXPECT_EQ(Current(), "Modem sysop echo");
    EXPECT_EQ(Status(52, 9), "(wrapped)");
    // "Modem " takes columns 2 to 7, so the match in this line begins at column 8.
    EXPECT_EQ(BarAttrs(8, 1)[0], 0x1E);
  });
  Keys("X");
  machine.Then([this] {
    EXPECT_EQ(Current(), "Modem sysop echo") << "no match: the bar stays";
    EXPECT_EQ(machine.Attrs(24, 7, 6), std::vector<uint8_t>(6, 0x1C)) << "the text in the alert colour";
    // All 78 columns are compared, so highlighting left from the earlier match would show.
    EXPECT_EQ(BarAttrs(1, 78), std::vector<uint8_t>(78, 0x1F)) << "no match shown";
    EXPECT_TRUE(machine.bells.empty()) << "Sounds off";
  });
  Keys("{ENTER}");
  machine.Then([this, &before] {
    ExpectConsistent();
    EXPECT_EQ(machine.Row(24), before) << "the status row comes back";
    EXPECT_EQ(machine.CursorShape(), 0);
  });
  // Offered again: its own colour, and not looked for until taken up.
  Keys("{H}/");
  machine.Then([this] {
    // Enter kept SYSOPX as the text to offer although no line holds it.
    EXPECT_EQ(Status(1, 13), "Find: SYSOPX ");
    EXPECT_EQ(machine.Attrs(24, 7, 6), std::vector<uint8_t>(6, 0x3F));
    EXPECT_EQ(Current(), "Modem sysop echo");
  });
  Keys("{ESC}");
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(FindLineTest, EscGoesBackToTheWindowAsItWas) {
  Collect(40, 40);
  Keys("{PD}{PD}{DN}");
  std::vector<std::string> window;
  int bar = 0;
  // Taken when the script gets here, after the three moves; the locals are captured by reference
  // and outlive Browse.
  machine.Then([&] {
    window = Window();
    bar = run->view.barRow;
  });
  Keys("/origin 3");
  machine.Then([this] { EXPECT_EQ(Current(), "Origin 30"); });
  Keys("{ESC}");
  machine.Then([&] {
    ExpectConsistent();
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(run->view.barRow, bar);
  });
  // A line far below lands in the middle of the window.
  Keys("/origin 2");
  machine.Then([this] {
    EXPECT_EQ(Current(), "Origin 20");
    // With 18 rows the middle is (18 - 1) / 2 + 1 = 9 in whole numbers, which puts Origin 12 on
    // row 1.
    EXPECT_EQ(run->view.barRow, 9);
  });
  // One within the window moves only the bar.
  Keys("5{ENTER}");
  machine.Then([this] {
    ExpectConsistent();
    EXPECT_EQ(Current(), "Origin 25");
    EXPECT_EQ(run->view.barRow, 14);
    EXPECT_EQ(WindowRow(1), "Origin 12");
  });
  // Near the end the window still shows its 18 rows.
  Keys("/origin 40{ENTER}");
  machine.Then([this] {
    ExpectConsistent();
    // Origin 40 is the last line, so it cannot be centred without empty rows below it; the bar
    // goes to the bottom row.
    EXPECT_EQ(run->view.barRow, WindowHeight());
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

// On a tall terminal the find line is the last row and a line found far below lands in
// the middle of the taller window; a resize with the find line open lays it out again on
// the new status row (80x24: the last row is 23).
TEST_F(FindLineTest, TallTerminalsAndAResizeWhileOpen) {
  machine.Resize(80, 40);
  Collect(100, 0);
  Keys("/tag 80");
  machine.Then([this] {
    EXPECT_EQ(Current(), "Tag 80");
    EXPECT_EQ(run->view.barRow, (WindowHeight() - 1) / 2 + 1);
    EXPECT_EQ(machine.Text(39, 1, 12), "Find: tag 80");
  });
  // Queued as a step so that the size changes inside Browse with the find line open; a direct call
  // would resize before the browser starts.
  machine.Then([this] { machine.Resize(80, 24); });
  // Backspace and 1 turn "tag 80" into "tag 81", which shows that the text and the search both
  // survive the resize.
  Keys("{BS}1");
  machine.Then([this] {
    EXPECT_EQ(Current(), "Tag 81");
    EXPECT_EQ(machine.Text(23, 1, 12), "Find: tag 81");
  });
  Keys("{ENTER}");
  machine.Then([this] {
    ExpectConsistent();
    EXPECT_EQ(machine.Text(23, 1, 2), "F1");
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(FindLineTest, TheMarqueeWaitsWhileTheFindLineIsOpen) {
  Collect(Tags, Origins);
  InstallTickHandler(*run);
  Keys("/sysop");
  std::string shown;
  uint16_t position = 0;
  machine.Then([&] {
    // The 62 columns stop short of the clock at column 71, whose changes would have nothing to do
    // with the marquee.
    shown = Status(0, 62);
    position = run->tick.marqueePos;
  });
  machine.Ticks(40);
  machine.Then([&] {
    EXPECT_EQ(Status(0, 62), shown);
    EXPECT_EQ(run->tick.marqueePos, position);
  });
  Keys("{ENTER}");
  machine.Ticks(4);
  // Compared with the position saved while the find line was open, so the marquee must have moved
  // within the four ticks after Enter.
  machine.Then([&] { EXPECT_GT(run->tick.marqueePos, position) << "the marquee goes on"; });
  Keys("{ESC}");
  Browse(*run);
  // Undoes InstallTickHandler once Browse is over, so the handler is in place for the whole run of
  // the script.
  RestoreTickHandler(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

}  // namespace
}  // namespace kestro::test
