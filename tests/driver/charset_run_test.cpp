// Whole runs on messages in each character set: what the list shows, what is saved, what
// the duplicate checks find and what the editor types.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/error_reason.h"
#include "platform/charset.h"
#include "platform/headless_machine.h"
#include "platform/keys.h"
#include "support/key_script.h"
#include "support/run_fixture.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::ScriptKeys;
using test::TempDir;
using test::WriteFile;

// UTF-8 text in another set.
std::string In(Charset set, std::string_view utf8) { return Encode(set, Decode(Charset::Utf8, utf8)); }

bool Shows(const HeadlessMachine& m, int row, const std::string& utf8) {
  return m.Row(row).find(utf8) != std::string::npos;
}

struct SetCase {
  const char* sw;   // the switch naming the set, or "" to let the message decide
  Charset set;
  std::string first, same, other;  // same: first with another case, accents or Ё
  std::string typed, refused;      // typed into the first line; refused: no such letter in the set
};

const SetCase Sets[] = {
    {"/CS:CP866", Charset::Cp866, "Привет от Фидо!", "ПРИВЕТ ОТ ФИДО", "Ёлка", " Ёж", "é€"},
    {"/CHARSET:koi8-r", Charset::Koi8R, "Привет от Фидо!", "привет, от фидо", "Ёлка", " ёж", "é"},
    {"", Charset::Utf8, "Привет от Фидо! Café", "ПРИВЕТ ОТ ФИДО CAFE", "Ёлка", " Ёж €", ""},
    {"/CS:LATIN-1", Charset::Iso8859_1, "Café crème", "CAFE CREME", "Grüße", " Noël", "Ж€"},
    {"", Charset::Cp437, "Café crème", "CAFE CREME", "Grüße", " Noël", "Ж€"},
};

TEST(CharsetRuns, ShowsSavesDedupesAndTypesInTheMessagesOwnSet) {
  for (const SetCase& c : Sets) {
    SCOPED_TRACE(CharsetName(c.set));
    TempDir dir;
    const std::string message = "Hello\n... " + In(c.set, c.first) + "\n... " + In(c.set, c.same) + "\n... " +
                                In(c.set, c.other) + "\n * Origin: " + In(c.set, c.other) + " BBS (2:5020/1)\n";
    WriteFile("msg.txt", message);
    std::vector<std::string> args = {"out.txt", "msg.txt", "/DM"};
    if (*c.sw) args.push_back(c.sw);
    HeadlessMachine m;
    m.Then([&] {
      EXPECT_TRUE(Shows(m, 4, "│ " + c.first + " ")) << m.Row(4);  // the duplicate is gone
      EXPECT_TRUE(Shows(m, 5, "│ " + c.other + " ")) << m.Row(5);
      EXPECT_TRUE(Shows(m, 7, "│ " + c.other + " BBS ")) << m.Row(7);
      EXPECT_EQ(m.Row(3).substr(0, 9), "┌──");  // the frame is Kestro's own
    });
    ScriptKeys(m, "{I}{E}");
    m.TypeText(c.typed + c.refused);
    ScriptKeys(m, "{ENTER}");
    m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│ " + c.first + c.typed + " ")) << m.Row(4); });
    ScriptKeys(m, "{ENTER}{ESC}");
    EXPECT_EQ(RunKestro(m, args), 0);
    EXPECT_TRUE(m.ScriptDone());
    EXPECT_EQ(ReadFile("out.txt"), In(c.set, c.first + c.typed) + "\r\n");
  }
}

TEST(CharsetRuns, TheDiskCheckReadsTheOutputFileInTheMessagesSet) {
  for (const SetCase& c : Sets) {
    SCOPED_TRACE(CharsetName(c.set));
    TempDir dir;
    const std::string fileLine = In(c.set, c.same);
    WriteFile("out.txt", In(c.set, c.other) + "\r\n" + fileLine + "\r\n");
    WriteFile("msg.txt", "... " + In(c.set, c.first) + "\n");
    std::vector<std::string> args = {"out.txt", "msg.txt", "/DD"};
    if (*c.sw) args.push_back(c.sw);
    HeadlessMachine m;
    ScriptKeys(m, "{ENTER}");
    bool asked = false;
    m.Then([&] {
      const std::string screen = m.Screen();
      asked = screen.find("Is similar to the one in the file") != std::string::npos;
      EXPECT_NE(screen.find("│" + c.first + " "), std::string::npos) << screen;
      EXPECT_NE(screen.find("│" + c.same + " "), std::string::npos) << screen;
    });
    ScriptKeys(m, "{R}{ENTER}{ESC}");  // keep the one in the file
    EXPECT_EQ(RunKestro(m, args), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadFile("out.txt"), In(c.set, c.other) + "\r\n" + fileLine + "\r\n");
  }
}

TEST(CharsetRuns, EveryByteOfAnUnchangedLineIsSavedAsItCame) {
  struct Case {
    const char* sw;
    std::string line;
  };
  std::string all;  // every byte but the line ends and Ctrl-Z
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != 0x1A) all += static_cast<char>(b);
  const Case cases[] = {
      {"/CS:UTF-8", "Caf\xC3\xA9 \xFF\xC0\xAF \xED\xA0\x80 \xE2\x82 end"},  // broken UTF-8 kept
      {"/CS:CP1252", "\x80\x81\x8D\x8F\x90\x9D tag"},                         // bytes CP1252 leaves out
      {"/CS:CP866", all.substr(0, 70)},
      {"/CS:KOI8-U", all.substr(100, 73)},
      {"/CS:ISO-8859-5", all.substr(170, 73)},
      {"", all.substr(30, 73)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    TempDir dir;
    WriteFile("msg.txt", "... " + c.line + "\n");
    std::vector<std::string> args = {"out.txt", "msg.txt"};
    if (*c.sw) args.push_back(c.sw);
    HeadlessMachine m;
    ScriptKeys(m, "{I}{ENTER}{ENTER}{ESC}");  // an edit that changes nothing, then saved
    EXPECT_EQ(RunKestro(m, args), 0);
    std::string line = c.line;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(ReadFile("out.txt"), line + "\r\n");
  }
}

TEST(CharsetRuns, LengthsCountCharacters) {
  TempDir dir;
  std::string letters;
  for (int i = 0; i < 80; ++i) letters += "Ж";
  WriteFile("msg.txt", "... " + letters + "\n" + letters + "\n");
  std::string kept;
  for (int i = 0; i < 76; ++i) kept += "Ж";
  HeadlessMachine m;
  m.Then([&] {
    // Every line a tagline, whole: 76 characters kept and shown, the dots counted.
    EXPECT_EQ(m.Row(4), "│ ... " + kept.substr(0, 2 * 72) + " │");
    EXPECT_EQ(m.Row(5), "│ " + kept + " │");
  });
  // The cursor moves by letters: End puts it on the 76th, where typing replaces it.
  ScriptKeys(m, "{DN}{I}{E}");
  m.Then([&] { EXPECT_EQ(m.CursorColumn(), 77); });
  m.TypeText("Ы");
  ScriptKeys(m, "{ENTER}{ENTER}{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/IT:\"\""}), 0);
  EXPECT_EQ(ReadFile("out.txt"), kept.substr(0, 2 * 75) + "Ы\r\n");
}

TEST(CharsetRuns, TheMessageDecidesWithoutTheSwitch) {
  struct Case {
    std::string message;
    std::vector<std::string> rows;  // window rows 1 and 2
  };
  const std::string x(3000, 'x');
  const std::string blocks(200000, 'x');  // more than the reader takes at once
  const Case cases[] = {
      {"... Caf\xC3\xA9\n", {"Café", ""}},                              // UTF-8
      {"... Caf\x82\n", {"Café", ""}},                                  // CP437
      {"... plain\n... Caf\xC3\xA9 \x82\n", {"plain", "Caf├⌐ é"}},      // broken UTF-8: CP437
      {x + "\n... Caf\xC3\xA9\n", {"Café", ""}},                        // UTF-8 late in the file
      // Each line by its own bytes: a CP437 line further on leaves the UTF-8 one alone.
      {"... Caf\xC3\xA9\n" + x + "\n... Caf\x82\n", {"Café", "Café"}},
      {"... Caf\x82\n... Caf\xC3\xA9\n", {"Café", "Café"}},
      {x + "\xC3\xA9\n... Caf\xC3\xA9\n", {"Café", ""}},
      {"... Caf\xC3\xA9\n" + x + "\x82\n... end\n", {"Café", "end"}},
      {"... Caf\xC3\xA9\n" + blocks + "\n... Caf\x82\n", {"Café", "Café"}},
      {blocks + "\n... Caf\xC3\xA9\n", {"Café", ""}},
      // A CP1251 line whose letters happen to be valid UTF-8 is the only one read so.
      {"... \xD0\xB0\n... \xCF\xF0\xE8\n", {"а", "╧≡Φ"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("msg.txt", c.message);
    HeadlessMachine m;
    std::vector<std::string> rows;
    m.Then([&] {
      for (int r = 4; r <= 5; ++r) {
        std::string row = m.Row(r).substr(4);  // after "│ "
        row.resize(row.rfind("│"));
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row.find("──") == std::string::npos ? row : "");
      }
    });
    m.Key(27);
    EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 0);
    EXPECT_EQ(rows, c.rows) << c.message.substr(0, 20);
  }
}

TEST(CharsetRuns, AnUnknownSetEndsTheRunWithItsName) {
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  WriteFile("kestro.cfg", "/CS:KOI9\n");
  const std::string finish = "\r\n<press any key to finish>\r\n\r\n";
  HeadlessMachine m;
  m.Key('x');
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/cs:koi9"}), 1);
  EXPECT_EQ(m.stderrBytes, "\r\n\r\nERROR:    Unknown character set: KOI9\r\n" + finish);
  HeadlessMachine c;
  c.Key('x');
  EXPECT_EQ(RunKestro(c, {"out.txt", "msg.txt", "/C:\"kestro.cfg\""}), 1);
  EXPECT_EQ(c.stderrBytes, "\r\n\r\nERROR in \"kestro.cfg\", at line 1 :\r\n\r\n    Unknown character set: KOI9\r\n"
                           "\r\n<press any ket to finish>\r\n\r\n");
  EXPECT_EQ(c.setTextModeCalls, 0);
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

TEST(CharsetRuns, FileNamesAreShownInTheLocalesLetters) {
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  HeadlessMachine m;
  m.SetLocaleCharset(Charset::Utf8);
  std::string screen;
  m.Extended(scan::F2);
  m.Then([&] { screen = m.Screen(); });
  ScriptKeys(m, "{ESC}{ESC}");
  EXPECT_EQ(RunKestro(m, {"Тэги.txt", "msg.txt", "/F:\"Straße-überlang.txt\""}), 0);
  EXPECT_NE(screen.find("    Тэги.txt"), std::string::npos) << screen;     // as typed, in its own letters
  EXPECT_NE(screen.find("Straße-über»"), std::string::npos) << screen;  // cut by letters, marked

  HeadlessMachine e;
  e.SetLocaleCharset(Charset::Utf8);
  e.Key('x');
  EXPECT_EQ(RunKestro(e, {"out.txt", "Сообщение.msg"}), 1);
  EXPECT_EQ(e.stderrBytes, "\r\n\r\nERROR:    File not found Сообщение.msg (" + ErrorReason(ENOENT) +
                               ")\r\n\r\n<press any key to finish>\r\n\r\n");
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

// A UTF-8 byte-order mark opening a message or a tagline file is no text.
TEST(CharsetRuns, AByteOrderMarkIsNoText) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const char* sw : {"", "/CS:UTF-8"}) {
    SCOPED_TRACE(sw);
    {
      // It hides no tagline, and the first line is saved without it.
      TempDir dir;
      WriteFile("msg.txt", bom + "... Caf\xC3\xA9\n... second\n");
      HeadlessMachine m;
      m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│ Café ")) << m.Row(4); });
      ScriptKeys(m, "{ENTER}{ESC}");
      std::vector<std::string> args = {"out.txt", "msg.txt"};
      if (*sw) args.push_back(sw);
      EXPECT_EQ(RunKestro(m, args), 0);
      EXPECT_EQ(ReadFile("out.txt"), "Caf\xC3\xA9\r\n");
    }
    {
      TempDir dir;
      WriteFile("msg.txt", bom + "Caf\xC3\xA9\nsecond\n");
      HeadlessMachine m;
      ScriptKeys(m, "{ENTER}{ESC}");
      std::vector<std::string> args = {"out.txt", "msg.txt", "/IT:\"\""};
      if (*sw) args.push_back(sw);
      EXPECT_EQ(RunKestro(m, args), 0);
      EXPECT_EQ(ReadFile("out.txt"), "Caf\xC3\xA9\r\n");
    }
    {
      // The disk check finds the tagline file's first line.
      TempDir dir;
      WriteFile("out.txt", bom + "CAFE\r\n");
      WriteFile("msg.txt", "... Caf\xC3\xA9\n");
      HeadlessMachine m;
      ScriptKeys(m, "{ENTER}");
      bool asked = false;
      m.Then([&] { asked = m.Screen().find("Is similar to the one in the file") != std::string::npos; });
      ScriptKeys(m, "{R}{ENTER}{ESC}");
      std::vector<std::string> args = {"out.txt", "msg.txt", "/DD"};
      if (*sw) args.push_back(sw);
      EXPECT_EQ(RunKestro(m, args), 0);
      EXPECT_TRUE(asked);
      EXPECT_EQ(ReadFile("out.txt"), bom + "CAFE\r\n");  // kept as it was, mark and all
    }
  }
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

TEST(CharsetRuns, ALetterTheLinesSetLacksIsToldOnTheStatusLine) {
  TempDir dir;
  WriteFile("msg.txt", "... " + In(Charset::Cp866, "Привет") + "\n");
  HeadlessMachine m;
  ScriptKeys(m, "{I}{E}");
  m.TypeText("ü");
  bool told = false;
  m.Ticks(1).Then([&] { told = m.Row(24).find("set lacks that letter") != std::string::npos; });
  m.TypeText("ж");
  ScriptKeys(m, "{ENTER}{ENTER}{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/CS:CP866"}), 0);
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadFile("out.txt"), In(Charset::Cp866, "Приветж") + "\r\n");
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

// Wide characters take two cells, a combining mark joins its letter, and the frame's
// right edge stays where it is; the bytes are kept as they came.
TEST(CharsetRuns, WideAndCombiningCharactersKeepTheFrame) {
  TempDir dir;
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "日";
  const std::string decomposed = "Cafe\xCC\x81 cre\xCC\x80me";  // é and è as e and a mark
  WriteFile("msg.txt", "... " + wide + "\n... " + decomposed + "\n... x\xF0\x9F\x98\x80y\n");
  HeadlessMachine m;
  m.Then([&] {
    const std::string row4 = m.Row(4), row5 = m.Row(5), row6 = m.Row(6);
    // 38 of them fit in the row's cells; the 39th would cross the frame.
    std::string shown;
    for (int i = 0; i < 38; ++i) shown += "日";
    EXPECT_EQ(row4, "│ " + shown + " │") << row4;
    EXPECT_EQ(row5.substr(0, 17), "│ Café crème ") << row5;  // composed for the screen
    EXPECT_TRUE(row5.ends_with(" │")) << row5;
    EXPECT_TRUE(row6.starts_with("│ x😀y ")) << row6;
    EXPECT_TRUE(row6.ends_with(" │")) << row6;
  });
  ScriptKeys(m, "{ENTER}{ENTER}{ENTER}{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 0);
  EXPECT_EQ(ReadFile("out.txt"), wide.substr(0, 76 * 3) + "\r\n" + decomposed + "\r\nx\xF0\x9F\x98\x80y\r\n");
}

// Decomposed and composed forms of a letter are the same line.
TEST(CharsetRuns, DecomposedLettersAreTheSameLine) {
  TempDir dir;
  WriteFile("msg.txt", "... \xD0\x99\xD0\xBE\xD0\xB4\n... \xD0\x98\xCC\x86\xD0\xBE\xD0\xB4\n... \xD0\x98\xD0\xBE\xD0\xB4\n");
  HeadlessMachine m;
  std::vector<std::string> rows;
  m.Then([&] {
    for (int r = 4; r <= 6; ++r) rows.push_back(m.Row(r));
  });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/DM"}), 0);
  // The decomposed Йод goes as a duplicate; Иод is another word.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].starts_with("│ Йод ")) << rows[0];
  EXPECT_TRUE(rows[1].starts_with("│ Иод ")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("│───")) << rows[2];  // then the separator
}

}  // namespace
}  // namespace kestro::test
