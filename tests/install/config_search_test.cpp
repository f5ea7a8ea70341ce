// The two searches of the installer and the lines it appends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/installer.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::TempDir;
using test::WriteFile;

std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s.append(l).append(end);
  return s;
}

TEST(NormalizeConfigLine, TrimsBlanksAndTabsAndUpperCases) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"   externUtil 1 x", "EXTERNUTIL 1 X"},
      {"\tExternUtil 1", "EXTERNUTIL 1"},
      {" \t @f1", "@F1"},
      {"\t\t@f1\tx", "@F1\tX"},
      {"    ", ""},
      {"", ""},
      {"a  b ", "A  B "},
      {"ni\xA4o", "NI\xA5O"},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    NormalizeConfigLine(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

TEST(UsedUtilNumber, ReadsTheNumberAsGoldedPlusDoes) {
  struct Case { std::string line; uint32_t used; };
  const Case cases[] = {
      {"EXTERNUTIL 7 KESTRO.EXE", 7},
      {"externutil 7 kestro", 7},
      {"EXTERNUTIL 01", 1},
      {"EXTERNUTIL 2X", 2},
      {"EXTERNUTIL 12 3", 12},
      {"EXTERNUTIL  1", 1},
      {"EXTERNUTIL\t2 x", 2},
      {"\t EXTERNUTIL \t 3", 3},
      {"EXTERNUTIL,4 x", 4},
      {"EXTERNUTIL ", 0},
      {"EXTERNUTIL X1", 0},
      {"EXTERNUTIL -1", 0},
      {"EXTERNUTIL ;1", 0},
      {"EXTERNUTILS 1", 0},
      {";EXTERNUTIL 1", 0},
      {"\x1A" "EXTERNUTIL 1", 0},
      {"EXTERNUTIL 65535", 65535},
      {"EXTERNUTIL 65536", UnusableUtilNumber},
      {"EXTERNUTIL 18446744073709551617", UnusableUtilNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(UsedUtilNumber(c.line), c.used) << c.line;
}

ConfigFile Config(const std::string& content) {
  WriteFile("golded.cfg", content);
  DosFiles files;
  ConfigFile file;
  IoFailure failure;
  EXPECT_TRUE(LoadConfigFile(files, "golded.cfg", file, failure));
  return file;
}

TEST(FindFreeUtilNumber, SmallestNumberNoLineUses) {
  std::vector<std::string> oneTo99;
  for (int i = 1; i <= 99; ++i) oneTo99.push_back("EXTERNUTIL " + std::to_string(i) + " X.EXE");
  const std::string longLine(300, 'x');

  struct Case { const char* what; std::string content; uint16_t expected; };
  const Case cases[] = {
      {"empty file", "", 1},
      {"no entry", Lines({"username Ivan Durak", "address 2:5020/9999.99"}), 1},
      {"3, 1, 2 in that order", Lines({"EXTERNUTIL 3 A", "EXTERNUTIL 1 B", "EXTERNUTIL 2 C"}), 4},
      {"2 before 1, a gap at 3", Lines({"EXTERNUTIL 2 A", "EXTERNUTIL 4 B", "EXTERNUTIL 1 C"}), 3},
      {"mixed case", Lines({"ExternUtil 1 A"}), 2},
      {"indented with blanks", Lines({"    externutil 1 A"}), 2},
      {"indented with a tab", Lines({"\tEXTERNUTIL 1 A"}), 2},
      {"tab before the number", Lines({"EXTERNUTIL\t1 A"}), 2},
      {"commented out", Lines({";EXTERNUTIL 1 A", "; EXTERNUTIL 2 B"}), 1},
      {"two blanks", Lines({"EXTERNUTIL  1 A"}), 2},
      {"leading zero", Lines({"EXTERNUTIL 01 A"}), 2},
      {"number followed by letters", Lines({"EXTERNUTIL 2X", "EXTERNUTIL 1"}), 3},
      {"keyword alone", Lines({"EXTERNUTIL "}), 1},
      {"keyword and 1", Lines({"EXTERNUTIL 1"}), 2},
      {"zero", Lines({"EXTERNUTIL 0 A"}), 1},
      {"1 to 23", Lines(std::vector<std::string>(oneTo99.begin(), oneTo99.begin() + 23)), 24},
      {"2 to 99 backwards", Lines(std::vector<std::string>(oneTo99.rbegin(), oneTo99.rend() - 1)), 1},
      {"numbers past 24 do not matter", Lines({"EXTERNUTIL 25 A", "EXTERNUTIL 1 B"}), 2},
      {"LF line ends", Lines({"EXTERNUTIL 1 A", "EXTERNUTIL 2 B"}, "\n"), 3},
      {"CR line ends", Lines({"EXTERNUTIL 1 A", "EXTERNUTIL 2 B"}, "\r"), 3},
      {"last line without end", "EXTERNUTIL 1 A", 2},
      {"over 65535 never wraps onto 1", Lines({"EXTERNUTIL 65537 A", "EXTERNUTIL 99999999999999999999"}), 1},
      {"after a long line", Lines({longLine, "EXTERNUTIL 1 A"}), 2},
      {"long entry line", Lines({"EXTERNUTIL 1 " + longLine}), 2},
      {"lines after a Ctrl-Z count, as GoldED+ reads them", "EXTERNUTIL 1 A\r\n\x1A\r\nEXTERNUTIL 2 B\r\n", 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    uint16_t number = 0;
    EXPECT_EQ(FindFreeUtilNumber(Config(c.content), number), SearchResult::Found) << c.what;
    EXPECT_EQ(number, c.expected) << c.what;
  }
}

TEST(FindFreeUtilNumber, NoneFreeWithOneTo24Taken) {
  // GoldED+ names keys up to ExternUtil24: a 25th entry could not be bound.
  TempDir dir;
  std::vector<std::string> taken;
  for (int i = 24; i >= 1; --i) taken.push_back("EXTERNUTIL " + std::to_string(i) + " X");
  uint16_t number = 0;
  EXPECT_EQ(FindFreeUtilNumber(Config(Lines(taken)), number), SearchResult::NoneFree);
}

TEST(FindFreeUtilNumber, LargeFilesInOnePass) {
  TempDir dir;
  for (int count : {20000, 65535}) {
    std::vector<std::string> entries;
    for (int i = count; i >= 1; --i) entries.push_back("EXTERNUTIL " + std::to_string(i == 7 ? 70000 : i) + " X");
    uint16_t number = 0;
    EXPECT_EQ(FindFreeUtilNumber(Config(Lines(entries)), number), SearchResult::Found) << count;
    EXPECT_EQ(number, 7) << count;
  }
}

TEST(UtilEntryLines, NameTheProgramAsOneShellWord) {
  struct Case { uint16_t number; std::string path, entry; };
#ifdef _WIN32
  // cmd /c: quotes around a path that needs them, and a pair around the line that cmd
  // strips, so that the path's quotes survive whatever it holds.
  const Case cases[] = {
      {1, "C:\\Fido\\kestro.exe", "EXTERNUTIL 1 C:\\Fido\\kestro.exe @path @file"},
      {7, "C:\\Program Files\\Kestro\\kestro.exe",
       "EXTERNUTIL 7 \"\"C:\\Program Files\\Kestro\\kestro.exe\" @path @file\""},
      {7, "D:\\Fido&Co (new)\\kestro.exe", "EXTERNUTIL 7 \"\"D:\\Fido&Co (new)\\kestro.exe\" @path @file\""},
      {7, "\\\\server\\fido\\kestro.exe", "EXTERNUTIL 7 \\\\server\\fido\\kestro.exe @path @file"},
  };
#else
  const Case cases[] = {
      {1, "/usr/local/bin/kestro", "EXTERNUTIL 1 /usr/local/bin/kestro @path @file"},
      {100, "/opt/kestro-2.2/bin/kestro", "EXTERNUTIL 100 /opt/kestro-2.2/bin/kestro @path @file"},
      {7, "/home/fido sysop/bin/kestro", "EXTERNUTIL 7 '/home/fido sysop/bin/kestro' @path @file"},
      {7, "/home/o'neil/kestro", "EXTERNUTIL 7 '/home/o'\\''neil/kestro' @path @file"},
      {7, "/srv/$HOME/k*", "EXTERNUTIL 7 '/srv/$HOME/k*' @path @file"},
      {7, "/srv/a=b/kestro", "EXTERNUTIL 7 '/srv/a=b/kestro' @path @file"},
  };
#endif
  for (const Case& c : cases) {
    const std::vector<std::string> expected = {"", "; Call for the Tagline thief \"Kestro\".", ";", c.entry};
    EXPECT_EQ(UtilEntryLines(c.number, c.path), expected) << c.path;
  }
  EXPECT_EQ(UtilEntryLines(1, "/x")[1].size(), 38u);
}

TEST(LocalCharset, TheLastXlatLocalSetNamesTheMessagesSet) {
  struct Case { const char* what; std::string config, charset; };
  const Case cases[] = {
      {"none", "EXTERNUTIL 1 X\n#xlatlocalset KOI8-R\n", ""},
      {"plain", "XLATLOCALSET KOI8-R\n", "KOI8-R"},
      {"any case, tabs, comment", "\t xlatlocalset\tcp866 ; the local set\n", "cp866"},
      {"the last counts", "XLATLOCALSET CP866\nXLATLOCALSET LATIN-1\n", "LATIN-1"},
      {"no value", "XLATLOCALSET\n", ""},
      // The value lands in a line that sh runs.
      {"not a name", "XLATLOCALSET $(reboot)\n", ""},
      {"quoted", "XLATLOCALSET 'KOI8'\n", ""},
      {"a set Kestro does not know", "XLATLOCALSET CP1125\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalCharset(Config(c.config)), c.charset) << c.what;
  EXPECT_EQ(UtilEntryLines(3, "/usr/bin/kestro", "KOI8-R")[3], "EXTERNUTIL 3 /usr/bin/kestro @path @file /CS:KOI8-R");
}

TEST(KeyCandidates, ComeInAltShiftCtrlPlainOrder) {
  std::vector<std::string> order;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key)) order.push_back(key);
  ASSERT_EQ(order.size(), 36u);
  EXPECT_EQ(order[0], "@F1");
  EXPECT_EQ(order[8], "@F9");
  EXPECT_EQ(order[9], "#F1");
  EXPECT_EQ(order[18], "^F1");
  EXPECT_EQ(order[26], "^F9");
  EXPECT_EQ(order[27], "F1");
  EXPECT_EQ(order[35], "F9");
}

std::string AllCandidates() {
  std::string s;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key)) s += key + " ExternUtil01\r\n";
  return s;
}

TEST(FindFreeKey, FirstCandidateNoLineBinds) {
  std::string altAll, shiftAndAlt;
  for (char d = '1'; d <= '9'; ++d) altAll += std::string("@F") + d + "\tREADquotemsg\r\n";

  struct Case { const char* what; std::string content; std::string expected; };
  const Case cases[] = {
      {"empty file", "", "@F1"},
      {"no function keys", Lines({"; GoldED keyboard configuration", "^BackSpace\tEditDelLeft", "^H\t\tEditDelLeft"}),
       "@F1"},
      {"Alt-F1 to Alt-F9 bound", altAll, "#F1"},
      {"Alt all and Shift-F1", altAll + "#F1 X\r\n", "#F2"},
      {"Alt-F2 before Alt-F1", Lines({"@F2 A", "@F1 B"}), "@F3"},
      {"Alt-F10 blocks Alt-F1", Lines({"@F10 A"}), "@F2"},
      {"lower case", Lines({"@f1 a"}), "@F2"},
      {"indented with blanks", Lines({"   @F1 A"}), "@F2"},
      {"indented with a tab", Lines({"\t@F1 A"}), "@F2"},
      {"indented with tabs and blanks", Lines({" \t\t @F1 A", "\t@F2\tB"}), "@F3"},
      {"commented out", Lines({";@F1 A", "; @F2 B"}), "@F1"},
      {"shorter than the key", Lines({"@1"}), "@F1"},
      {"no digit", Lines({"@F A"}), "@F1"},
      {"only the modifier and the first digit count", Lines({"@X 1"}), "@F2"},
      {"first digit elsewhere", Lines({"@F1 ExternUtil02", "@READ 2"}), "@F3"},
      {"Ctrl row", altAll + Lines({"#F1", "#F2", "#F3", "#F4", "#F5", "#F6", "#F7", "#F8", "#F9", "^F1 A"}), "^F2"},
      {"plain keys reached", [] {
         std::string s = AllCandidates();
         return s.substr(0, s.find("F1 ExternUtil01", s.find("^F9")));
       }(), "F1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string key;
    EXPECT_EQ(FindFreeKey(Config(c.content), key), SearchResult::Found) << c.what;
    EXPECT_EQ(key, c.expected) << c.what;
  }
}

TEST(FindFreeKey, AllThirtySixBound) {
  TempDir dir;
  std::string key;
  EXPECT_EQ(FindFreeKey(Config(AllCandidates()), key), SearchResult::NoneFree);
}

TEST(UtilEntryCommand, TheProgramAnEntryRuns) {
  struct Case { std::string line; bool entry; std::string program; };
  const Case cases[] = {
      {"EXTERNUTIL 2 /usr/local/bin/kestro @path @file", true, "/usr/local/bin/kestro"},
      {"  externutil\t2\t/usr/local/bin/kestro @path @file /NS", true, "/usr/local/bin/kestro"},
      {"EXTERNUTIL 2 -NoPause -NoReloadMsg /usr/bin/kestro @path @file", true, "/usr/bin/kestro"},
      {"EXTERNUTIL 7 '/home/fido sysop/bin/kestro' @path @file", true, "/home/fido sysop/bin/kestro"},
      {"EXTERNUTIL 7 '/home/o'\\''neil/kestro' @path @file", true, "/home/o'neil/kestro"},
      {"EXTERNUTIL 7 \"/a b/kestro\" @path", true, "/a b/kestro"},
      {"EXTERNUTIL 7 /a\\ b/kestro @path", true, "/a b/kestro"},
      {"EXTERNUTIL 3 ;/usr/bin/kestro", true, ""},
      {"; EXTERNUTIL 2 /usr/local/bin/kestro @path @file", false, ""},
      {"EDITOR /usr/local/bin/kestro", false, ""},
  };
  for (const Case& c : cases) {
    std::string command;
    EXPECT_EQ(UtilEntryCommand(c.line, command), c.entry) << c.line;
    if (c.entry) {
      EXPECT_EQ(FirstShellWord(command), c.program) << c.line;
    }
  }
}

TEST(LineRunsUtil, KeyAndCommandAsGoldedPlusReadsThem) {
  struct Case { std::string line; uint32_t number; bool runs; std::string key; };
  const Case cases[] = {
      {"@F2 ExternUtil02", 2, true, "@F2"},
      {"\t#f5\t\texternutil12", 12, true, "#F5"},
      {"@F2 ExternUtil2", 2, false, ""},
      {"@F2 ExternUtil03", 2, false, ""},
      {";@F2 ExternUtil02", 2, false, ""},
      {"ExternUtil02", 2, false, ""},
  };
  for (const Case& c : cases) {
    std::string key;
    EXPECT_EQ(LineRunsUtil(c.line, c.number, key), c.runs) << c.line;
    if (c.runs) {
      EXPECT_EQ(key, c.key) << c.line;
    }
  }
}

TEST(ConfigFile, LinesAndTheirOwnLineEnd) {
  struct Case { std::string bytes; size_t lines; std::string end; };
  const Case cases[] = {
      {"", 0, "\n"},        {"a", 1, "\n"},          {"a\nb\r\n", 2, "\n"},
      {"a\r\nb\n", 2, "\r\n"}, {"a\rb", 2, "\r\n"}, {"a\r\n\x1A" "b\r\n", 2, "\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ConfigFile file = Config(c.bytes);
    EXPECT_EQ(file.lines.size(), c.lines) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(file.LineEnd(), c.end) << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDisplayName, NamesTheModifier) {
  const std::pair<std::string, std::string> cases[] = {
      {"@F1", "ALT-F1"}, {"#F3", "SHIFT-F3"}, {"^F9", "CTRL-F9"}, {"F2", "F2"}, {"", ""}};
  for (const auto& [key, name] : cases) EXPECT_EQ(KeyDisplayName(key), name) << key;
}

TEST(TwoDigits, PadsBelowTenOnly) {
  const std::pair<unsigned, std::string> cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {12, "12"}, {100, "100"},
                                                    {65535, "65535"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(TwoDigits(n), text) << n;
}

TEST(KeyBindingLines, BindTheKeyToTheUtility) {
  struct Case { std::string key; uint16_t number; std::string comment, binding; };
  const Case cases[] = {
      {"@F2", 3, "; ALT-F2 : Run Kestro on actual message", "@F2 ExternUtil03"},
      {"#F1", 7, "; SHIFT-F1 : Run Kestro on actual message", "#F1 ExternUtil07"},
      {"^F9", 12, "; CTRL-F9 : Run Kestro on actual message", "^F9 ExternUtil12"},
      {"F5", 100, "; F5 : Run Kestro on actual message", "F5 ExternUtil100"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> expected = {"", c.comment, ";", c.binding};
    EXPECT_EQ(KeyBindingLines(c.key, c.number), expected) << c.key;
  }
}

TEST(GoldedConfigName, PrefersGoldedConf) {
  struct Case { std::vector<std::string> present; std::string chosen; };
#ifdef _WIN32
  // GoldED+/Win32 reads gedw32.cfg before golded.cfg.
  const Case cases[] = {
      {{"gedw32.cfg", "golded.cfg"}, "gedw32.cfg"},
      {{"golded.conf"}, "golded.cfg"},
      {{"GEDW32.CFG"}, "gedw32.cfg"},
      {{"GOLDED.CFG"}, "golded.cfg"},
      {{}, "golded.cfg"},
  };
#else
  const Case cases[] = {
      {{"golded.conf", "golded.cfg"}, "golded.conf"},
      {{"golded.cfg"}, "golded.cfg"},
      {{"GOLDED.CONF"}, "golded.conf"},
      {{"GOLDED.CFG"}, "golded.cfg"},
      {{}, "golded.cfg"},
  };
#endif
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& name : c.present) WriteFile(name, "");
    DosFiles files;
    EXPECT_EQ(GoldedConfigName(files), c.chosen);
  }
}

}  // namespace
}  // namespace kestro::test
