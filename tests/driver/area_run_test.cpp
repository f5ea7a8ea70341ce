// Whole runs over an echo area: each message in its own set, the counts in the title and
// the status line, /NEW, damage, Esc while reading, and what start-up refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/charset.h"
#include "platform/headless_machine.h"
#include "support/base_writer.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;

std::string In(Charset set, std::string_view utf8) { return Encode(set, Decode(Charset::Utf8, utf8)); }
bool Shows(const HeadlessMachine& m, int row, const std::string& utf8) { return m.Row(row).find(utf8) != std::string::npos; }

// Three messages: Russian in CP866 and in KOI8-R, named by their kludges, and one in
// UTF-8 that names none; the same tagline in two of them, twice in one.
std::vector<StoredMessage> Russian() {
  return {
      {"Hello\r... " + In(Charset::Cp866, "Привет от Фидо") + "\r... Common tag\r", "\x01" "CHRS: CP866 2"},
      {"Text\r... " + In(Charset::Koi8R, "Ёлка") + "\r... Common tag\r... common, TAG!\rSEEN-BY: 5020/1\r",
       "\x01" "CHRS: KOI8-R 2"},
      {In(Charset::Utf8, "Текст\r... Café\r * Origin: Дом (2:5020/2)\r"), "\x01" "CHRS: UTF-8 4"},
  };
}

TEST(AreaRuns, EachMessageInItsSetConvertedToTheTaglineFilesSet) {
  TempDir dir;
  WriteJam("ru", Russian());
  HeadlessMachine m;
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ Привет от Фидо ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "│ Common tag ")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "│ Ёлка ")) << m.Row(6);
    EXPECT_TRUE(Shows(m, 7, "│ Caf? ")) << m.Row(7);  // CP866 has no é
    EXPECT_TRUE(Shows(m, 9, "│ Дом ")) << m.Row(9);
    EXPECT_TRUE(Shows(m, 0, "3 messages read")) << m.Row(0);
    EXPECT_TRUE(Shows(m, 24, "Seen in 1 message ")) << m.Row(24);
  });
  ScriptKeys(m, "{DN}");
  m.Ticks(3);
  m.Then([&] { EXPECT_TRUE(Shows(m, 24, "Seen in 2 ")) << m.Row(24); });
  ScriptKeys(m, "{ENTER}{^Z}");  // saved, then back in the list: its count comes with it
  m.Ticks(3);
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ Common tag ")) << m.Screen();
    EXPECT_TRUE(Shows(m, 24, "Seen in 2 ")) << m.Row(24);
  });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "jam", "ru", "/CS:CP866"}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("tags.txt"), "Common tag\r\n");
}

// More names than the scan keeps the sets of, each met several times, an alias and a
// name no set has among them: every message is read in the set its own kludge names
// (the unknown one in /CS:'s), however the names before it went.
TEST(AreaRuns, EachMessageInTheSetItsOwnKludgeNamesAmongManyNames) {
  TempDir dir;
  const struct { const char* name; Charset set; } names[] = {
      {"CP866", Charset::Cp866},      {"KOI8-R", Charset::Koi8R},    {"CP1251", Charset::Cp1251},
      {"ISO8859-5", Charset::Iso8859_5}, {"KOI8-U", Charset::Koi8U}, {"UTF-8", Charset::Utf8},
      {"+7_FIDO", Charset::Cp866},    {"CP1125", Charset::Cp1125},   {"KLINGON", Charset::Utf8},
      {"cp1251", Charset::Cp1251},    {"LATIN-1", Charset::Iso8859_1}};
  std::vector<StoredMessage> messages;
  std::vector<std::string> want;
  for (int round = 0; round < 3; ++round) {
    for (const auto& n : names) {
      const std::string tag = (n.set == Charset::Iso8859_1 ? "Grüße " : "Жук ") + std::to_string(messages.size());
      messages.push_back({"... " + In(n.set, tag) + "\r", std::string("\x01" "CHRS: ") + n.name + " 2"});
      want.push_back(tag);
    }
  }
  WriteJam("many", messages);
  HeadlessMachine m;
  ScriptKeys(m, "{LF}");  // Ctrl-Enter: every line saved
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "JAM", "many", "/CS:UTF-8"}), 0);
  std::string saved;
  for (const std::string& tag : want) saved += tag + "\r\n";
  EXPECT_EQ(ReadFile("tags.txt"), saved);
}

// A message in the tagline file's set is looked at through the index of the lines that
// may be collected, one in another set line by line: ASCII messages give the same lines
// either way, whatever their line ends, kludges, dots, blanks and prefixes in mid-line.
TEST(AreaRuns, TheIndexAndTheLineByLineScanFindTheSameLines) {
  TempDir dir;
  std::mt19937 random(24);
  const std::vector<std::string> pieces = {
      "... Tag ", " * Origin: Station ", " MV> quoted ", "..", "...", "... ", "....", " *", " * Origin:",
      "SEEN-BY: 5020/1 ", "\x01PATH: 5020/1", "", "x ... y ", "Text... more ", " ", "...  two blanks ",
      "... " + std::string(150, 'w') + " ", "AREA:ECHO ", " * ORIGIN: upper "};
  const std::vector<std::string> ends = {"\r", "\r", "\r", "\r\n", "\n", "\n\r"};
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), end(0, ends.size() - 1), count(1, 60);
  std::vector<std::string> texts;
  // Fewer messages than the reading box takes between its looks at the keys.
  for (int n = 0; n < 60; ++n) {
    std::string text;
    for (size_t k = count(random); k > 0; --k) {
      const std::string& p = pieces[piece(random)];
      text += p + (p.empty() || p.back() != ' ' ? "" : std::to_string(random() % 50));
      if (k > 1 || n % 3) text += ends[end(random)];  // some messages end without one
    }
    texts.push_back(text);
  }
  // And one longer than the 64 KB the index takes at a time, a tagline at the start of
  // its second window and others across the ends of windows.
  std::string whole = std::string(65'535, 'F') + "\r... Edge tag\r";
  while (whole.size() < 150'000)
    for (const std::string& t : texts) whole += t + "\r";
  texts.push_back(whole);
  for (const char* only : {"/OT", "/OO"}) {
    std::string saved[2];
    for (int named = 0; named < 2; ++named) {
      std::vector<StoredMessage> messages;
      for (const std::string& t : texts) messages.push_back({t, named ? "\x01" "CHRS: IBMPC 2" : "\x01" "CHRS: CP866 2"});
      const std::string base = std::string("area") + only[2] + std::to_string(named);
      WriteJam(base, messages);
      fs::remove("tags.txt");
      HeadlessMachine m;
      ScriptKeys(m, "{LF}");  // Ctrl-Enter: every line saved
      EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "JAM", base, "/CS:CP866", only}), 0);
      saved[named] = ReadFile("tags.txt");
    }
    EXPECT_FALSE(saved[0].empty()) << only;
    EXPECT_EQ(saved[0], saved[1]) << only;
  }
}

TEST(AreaRuns, LettersTheFilesSetLacksBecomeQuestionMarksAndSavingSaysSo) {
  TempDir dir;
  WriteJam("ru", Russian());
  WriteFile("tags.txt", "Old tag\r\n");  // CP437: no Cyrillic
  HeadlessMachine m;
  m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│ ?????? ?? ???? ")) << m.Row(4); });
  ScriptKeys(m, "{ENTER}");
  m.Ticks(2);
  m.Then([&] { EXPECT_TRUE(Shows(m, 24, "Letters the set lacks saved as ?")) << m.Row(24); });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "JAM", "ru"}), 0);
  EXPECT_EQ(ReadFile("tags.txt"), "Old tag\r\n?????? ?? ????\r\n");
}

TEST(AreaRuns, WithoutNamesTheFileAndTheMessagesAreGuessedAndTheSoftCrIsALetter) {
  TempDir dir;
  // 8Dh is "Н" in CP866: part of the line, not the end of one.
  WriteSquish("sq", {{"... " + In(Charset::Cp866, "НЕТ") + "\r", "\x01" "CHRS: CP866 2"},
                     {In(Charset::Utf8, "... Ёж Café\r"), ""},
                     // No kludge, a CP437 quote: its UTF-8 tagline is still UTF-8.
                     {"JD> R\x82sum\x82\r" + In(Charset::Utf8, "... Ещё\r"), ""}});
  WriteFile("tags.txt", In(Charset::Utf8, "Старый\r\n"));
  HeadlessMachine m;
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ НЕТ ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "│ Ёж Café ")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "│ Ещё ")) << m.Row(6);
  });
  ScriptKeys(m, "{ENTER}{ENTER}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "squish", "sq"}), 0);
  EXPECT_EQ(ReadFile("tags.txt"), In(Charset::Utf8, "Старый\r\nНЕТ\r\nЁж Café\r\n"));
}

TEST(AreaRuns, NewLeavesOutWhatTheFileHoldsAndTheTitleCountsIt) {
  TempDir dir;
  WriteMsgFolder("net", {{"AREA:TEST\r... Known one\r... Fresh one\r", ""}, {"... known ONE!\r", ""}});
  WriteFile("tags.txt", "Known one\r\n");
  HeadlessMachine m;
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ Fresh one ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 0, "2 messages read, 1 line left out")) << m.Row(0);
  });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "FTS1", "net/", "/new"}), 0);
  EXPECT_TRUE(m.ScriptDone());
}

TEST(AreaRuns, KludgesSeenByAndTheAreaLineAreNoText) {
  TempDir dir;
  WriteMsgFolder("net", {{"AREA:TEST\rBody\rSEEN-BY: 5020/1\r", "\x01MSGID: 1"}});
  WriteSquish("sq", {{"Body\r", "\x01PID: x"}});
  for (const auto& [type, path] : {std::pair{"OPUS", "net"}, std::pair{"SQUISH", "sq"}}) {
    HeadlessMachine m;
    m.Then([&] {
      EXPECT_TRUE(Shows(m, 4, "│ Body ")) << m.Row(4);
      EXPECT_FALSE(Shows(m, 5, "│ ")) << m.Row(5);  // the separator follows at once
    });
    ScriptKeys(m, "{ESC}");
    EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", type, path, "/IT:\"\"", "/OT"}), 0);
  }
}

TEST(AreaRuns, DamageIsCountedAndEscWhileReadingKeepsWhatWasRead) {
  TempDir dir;
  std::vector<StoredMessage> many;
  for (int i = 0; i < 50; ++i) many.push_back({"... Tag " + std::to_string(i) + "\r", ""});
  WriteJam("small", many);
  fs::resize_file("small.jdt", fs::file_size("small.jdt") - 2);  // the last message cut short
  HeadlessMachine m;
  m.Then([&] { EXPECT_TRUE(Shows(m, 0, "49 messages read, 1 skipped")) << m.Row(0); });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "JAM", "small"}), 0);
  EXPECT_TRUE(m.ScriptDone());

  for (int i = 50; i < 300; ++i) many.push_back({"... Tag " + std::to_string(i) + "\r", ""});
  WriteJam("big", many);

  // Esc queued before the run: the reading stops at its first look at the keys.
  HeadlessMachine stop;
  ScriptKeys(stop, "{ESC}");
  stop.Then([&] { EXPECT_TRUE(Shows(stop, 0, "64 of 300 messages read")) << stop.Row(0); });
  ScriptKeys(stop, "{ESC}");
  EXPECT_EQ(RunKestro(stop, {"tags.txt", "--area", "JAM", "big"}), 0);
  EXPECT_TRUE(stop.ScriptDone());
}

TEST(AreaRuns, SortBySeenInTheOptionsDialog) {
  TempDir dir;
  WriteJam("a", {{"... Once\r... Thrice\r", ""}, {"... Thrice\r... Twice\r", ""}, {"... Twice\r... Thrice\r", ""}});
  HeadlessMachine m;
  ScriptKeys(m, "{F2}{TAB}{DN}{DN}{DN}{R}");
  m.Then([&] { EXPECT_TRUE(Shows(m, 11, "[ ] Sort by SEEN")) << m.Row(11); });
  ScriptKeys(m, "{ENTER}{ESC}");
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ Thrice ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "│ Twice ")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "│ Once ")) << m.Row(6);
  });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "JAM", "a"}), 0);
  EXPECT_TRUE(m.ScriptDone());
}

TEST(AreaRuns, StartUpRefusesAnotherTypeAndAMissingBaseAndReadsNothingElse) {
  TempDir dir;
  HeadlessMachine m;
  EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", "HUDSON", "x"}), 1);
  EXPECT_NE(m.stderrBytes.find("Unknown area type: HUDSON (Kestro reads JAM, SQUISH, FTS1, OPUS)"), std::string::npos)
      << m.stderrBytes;
  HeadlessMachine missing;
  EXPECT_EQ(RunKestro(missing, {"tags.txt", "--area", "SQUISH", "nothing/"}), 1);
  EXPECT_NE(missing.stderrBytes.find("Area not found nothing.sqd"), std::string::npos) << missing.stderrBytes;

  // The base is exactly as it was, /DS or not.
  WriteJam("ru", Russian());
  const std::string before = ReadFile("ru.jhr") + ReadFile("ru.jdt") + ReadFile("ru.jdx");
  HeadlessMachine run;
  ScriptKeys(run, "{ESC}");
  EXPECT_EQ(RunKestro(run, {"tags.txt", "--area", "JAM", "ru", "/DS"}), 0);
  EXPECT_EQ(ReadFile("ru.jhr") + ReadFile("ru.jdt") + ReadFile("ru.jdx"), before);
  EXPECT_EQ(fs::directory_iterator(".") == fs::directory_iterator(), false);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);  // and tags.txt
}

}  // namespace
}  // namespace kestro::test
