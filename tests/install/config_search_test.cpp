// The two searches of the installer and the lines it appends.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/installer.h"
#include "install/program_path.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::TempDir;
using test::WriteFile;

// The end goes after each line, the last one included, so Lines({"a"}) is "a\r\n" and an empty
// vector gives "". A case that needs an unended last line spells its text out instead.
std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s.append(l).append(end);
  return s;
}

// Only leading blanks and tabs go; inner and trailing ones stay, so "a  b " becomes "A  B ".
// Upper-casing is not limited to ASCII letters: byte A4 has to come back as A5.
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
    // The function rewrites its argument in place, so each case works on a copy of the const
    // table's text, and the message can still show the original.
    std::string line = c.in;
    NormalizeConfigLine(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

// A result of 0 means that the line takes no number. Digits are read up to the first character
// that is none, so "2X" gives 2 and "01" gives 1. A value over 65535 must give UnusableUtilNumber
// and not wrap: 65536 cut to 16 bits would be 0, and 18446744073709551617 is 2^64 + 1, which 64
// bits would turn into 1.
TEST(UsedUtilNumber, ReadsTheNumberAsGoldedPlusDoes) {
  struct Case { std::string line; uint32_t used; };
  // The literal "\x1A" "EXTERNUTIL 1" is in two parts because E is a hex digit: written as one,
  // the escape would run on into the keyword.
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

// The file read from a folder of its own, gone again once it is read.
ConfigFile Config(const std::string& content) {
  // The bare names below work because the folder is the current directory while dir lives, so dir
  // has to be declared before the file is written.
  TempDir dir;
  WriteFile("golded.cfg", content);
  DosFiles files;
  ConfigFile file;
  IoFailure failure;
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile in
  // a function that returns one. A failed load marks the test as failed and the caller goes on
  // with whatever is in file.
  EXPECT_TRUE(LoadConfigFile(files, "golded.cfg", file, failure));
  return file;
}

// Every lookup answers "not set", so a GOLDED or GED in the environment of whoever runs the tests
// can't steer a result. Tests that need a variable replace this function in the copy they get.
HostEnvironment NoVariables() {
  HostEnvironment env;
  env.variable = [](const std::string&) { return std::optional<std::string>(); };
  return env;
}

// golded.cfg and the files beside it, read as GoldED+ reads them.
GoldedSetup ReadSetup(const std::string& golded, const std::vector<std::pair<std::string, std::string>>& others = {},
                  HostEnvironment env = NoVariables()) {
  TempDir dir;
  WriteFile("golded.cfg", golded);
  for (const auto& [name, content] : others) {
    // A bare name such as "more.cfg" has an empty parent path, which names no folder to create, so
    // "." stands in for it. For "sub/b.cfg" the folder "sub" has to exist before the file is
    // written.
    std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(name).parent_path());
    WriteFile(name, content);
  }
  DosFiles files;
  GoldedSetup setup;
  IoFailure failure;
  // The path is given in full here, while the files were written under relative names: both reach
  // the same folder. The setup returned outlives that folder, so callers may compare its paths but
  // not open them.
  EXPECT_TRUE(ReadGoldedSetup(files, env, (dir.path() / "golded.cfg").string(), setup, failure));
  return setup;
}

// Asks for a single number and turns an empty answer into 0. That can't be confused with a result,
// since the numbers handed out begin at 1.
uint16_t FreeNumber(const std::string& golded) {
  const std::vector<uint16_t> free = FreeUtilNumbers(ReadSetup(golded).usedNumbers, 1);
  return free.empty() ? 0 : free[0];
}

// The answer is the smallest gap, neither the highest number plus one nor the count of entries:
// with 2, 4 and 1 taken, in that order, it is 3.
TEST(FindFreeUtilNumber, SmallestNumberNoLineUses) {
  // The entries for 1 to 99 are cut to size in the table. begin() to begin() + 23 holds 1 to 23,
  // so 24 is free. rbegin() to rend() - 1 runs from 99 down and stops before the element for 1, so
  // 1 is free.
  std::vector<std::string> oneTo99;
  for (int i = 1; i <= 99; ++i) oneTo99.push_back("EXTERNUTIL " + std::to_string(i) + " X.EXE");
  const std::string longLine(300, 'x');

  struct Case { const char* what; std::string content; uint16_t expected; };
  // 65537 is 65536 + 1 and would take number 1 if it were cut to 16 bits; the case expects 1 to
  // stay free. The lines of 300 and more characters check that length neither hides an entry nor
  // splits a line in two.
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
  for (const Case& c : cases) EXPECT_EQ(FreeNumber(c.content), c.expected) << c.what;
}

TEST(FindFreeUtilNumber, NoneFreeWithOneTo24Taken) {
  // GoldED+ names keys up to ExternUtil24: a 25th entry could not be bound.
  std::vector<std::string> taken;
  // Counting down from 24 fills the whole range that keys can name, so the list of free numbers is
  // empty and FreeNumber turns it into 0.
  for (int i = 24; i >= 1; --i) taken.push_back("EXTERNUTIL " + std::to_string(i) + " X");
  EXPECT_EQ(FreeNumber(Lines(taken)), 0);
  // Asked for three, the search steps over each taken number: 1, 3 and 5 leave 2, 4 and 6. In the
  // next check 1 to 22 are taken, and it returns the two that are left and does not go on to 25.
  EXPECT_EQ(FreeUtilNumbers({1, 3, 5}, 3), (std::vector<uint16_t>{2, 4, 6}));
  EXPECT_EQ(FreeUtilNumbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 3),
            (std::vector<uint16_t>{23, 24}));
}

TEST(FindFreeUtilNumber, LargeFilesInOnePass) {
  for (int count : {20000, 65535}) {
    std::vector<std::string> entries;
    // The entry that would take 7 is written as 70000, which is over 65535 and so takes nothing.
    // That leaves 7 as the only gap up to count, and with the entries in falling order it can't be
    // found by stopping at the first low number. With 65535 entries the numbers reach the top of
    // 16 bits.
    for (int i = count; i >= 1; --i) entries.push_back("EXTERNUTIL " + std::to_string(i == 7 ? 70000 : i) + " X");
    EXPECT_EQ(FreeNumber(Lines(entries)), 7) << count;
  }
}

// Each case checks the smallest number free once golded.cfg and its includes are taken together: 1
// in golded.cfg and 2 in more.cfg give 3. In the loop case a.cfg includes both golded.cfg and
// itself, so the reader must remember what it has read or it would not come to an end.
TEST(ReadGoldedSetup, IncludeFilesAsGoldedPlusReadsThem) {
  struct Case {
    const char* what;
    std::string golded;
    std::vector<std::pair<std::string, std::string>> others;
    uint16_t free;
  };
  const Case cases[] = {
      {"an included file's numbers count", "EXTERNUTIL 1 A\nINCLUDE more.cfg\n", {{"more.cfg", "EXTERNUTIL 2 B\n"}}, 3},
      {"keyword in any case, a comment after it", "  include\tmore.cfg ; the rest\n", {{"more.cfg", "EXTERNUTIL 1 B\n"}}, 2},
      {"within each other", "INCLUDE a.cfg\n", {{"a.cfg", "EXTERNUTIL 1 A\nINCLUDE sub/b.cfg\n"}, {"sub/b.cfg", "EXTERNUTIL 2 B\n"}}, 3},
      {"relative to GOLDPATH as it stands at that line", "GOLDPATH sub\nINCLUDE b.cfg\n", {{"sub/b.cfg", "EXTERNUTIL 1 B\n"}}, 2},
      {"an environment variable in the name", "INCLUDE %KESTRO_TEST_INC%.cfg\n", {{"more.cfg", "EXTERNUTIL 1 B\n"}}, 2},
      {"a loop is read once", "EXTERNUTIL 1 A\nINCLUDE a.cfg\n", {{"a.cfg", "EXTERNUTIL 2 A\nINCLUDE golded.cfg\nINCLUDE a.cfg\n"}}, 3},
      {"a commented INCLUDE is none", ";INCLUDE more.cfg\n", {{"more.cfg", "EXTERNUTIL 1 B\n"}}, 1},
  };
  HostEnvironment env = NoVariables();
  // Only this one name has a value, which turns "%KESTRO_TEST_INC%.cfg" into "more.cfg". Cases
  // without a variable are not affected by it.
  env.variable = [](const std::string& name) {
    return name == "KESTRO_TEST_INC" ? std::optional<std::string>("more") : std::nullopt;
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> free = FreeUtilNumbers(ReadSetup(c.golded, c.others, env).usedNumbers, 1);
    // ASSERT, because free[0] on an empty vector would be undefined behaviour. The loop stops at
    // the first such case.
    ASSERT_FALSE(free.empty()) << c.what;
    EXPECT_EQ(free[0], c.free) << c.what;
  }
}

// The settings follow different rules. The first TAGLINE with an @file wins, but the last
// TAGLINECHAR does. GOLDPATH applies to the tagline file even when it comes later, so "@tags.txt"
// followed by "GOLDPATH sub" gives sub/tags.txt, whereas an INCLUDE uses GOLDPATH as it stands at
// its own line. What lies between GROUP and ENDGROUP is passed over: a.txt and '-' are ignored,
// which leaves b.txt and the default '.'.
TEST(ReadGoldedSetup, TaglineFileMarkAndGoldPath) {
  struct Case {
    const char* what;
    std::string golded;
    std::string taglineFile;  // after the folder of golded.cfg, "" for none; a leading '/' as it stands
    char mark;
    std::string keys;  // the goldkeys.cfg read, after the folder
  };
  const Case cases[] = {
      {"none", "USERNAME X\n", "", '.', "goldkeys.cfg"},
      {"a tagline that is no file", "TAGLINE Kestro was here\n", "", '.', "goldkeys.cfg"},
      {"the first @file counts", "TAGLINE plain\nTAGLINE @first.txt\nTAGLINE @second.txt\n", "first.txt", '.', "goldkeys.cfg"},
      {"in GOLDPATH, set after it", "TAGLINE @tags.txt\nGOLDPATH sub\n", "sub/tags.txt", '.', "sub/goldkeys.cfg"},
      {"a name with a folder stays", "TAGLINE @/srv/tags.txt\n", "/srv/tags.txt", '.', "goldkeys.cfg"},
      {"variables", "TAGLINE @%KESTRO_TEST_DIR%/t.txt\n", "/data/t.txt", '.', "goldkeys.cfg"},
      {"a group's own is not GoldED's", "GROUP A\nTAGLINE @a.txt\nTAGLINECHAR -\nENDGROUP\nTAGLINE @b.txt\n", "b.txt", '.', "goldkeys.cfg"},
      {"TAGLINECHAR, quoted or not", "TAGLINECHAR \"_\"\n", "", '_', "goldkeys.cfg"},
      {"the last TAGLINECHAR", "TAGLINECHAR _\ntaglinechar ~ ; mine\n", "", '~', "goldkeys.cfg"},
  };
  HostEnvironment env = NoVariables();
  env.variable = [](const std::string& name) {
    return name == "KESTRO_TEST_DIR" ? std::optional<std::string>("/data") : std::nullopt;
  };
  for (const Case& c : cases) {
    TempDir outer;
    // Appending an empty name to a path adds the separator at its end, so that folder +
    // "golded.cfg" is a complete path.
    const std::string folder = (outer.path() / "").string();
    WriteFile("golded.cfg", c.golded);
    DosFiles files;
    GoldedSetup setup;
    IoFailure failure;
    ASSERT_TRUE(ReadGoldedSetup(files, env, folder + "golded.cfg", setup, failure)) << c.what;
    // A name with a folder in it stays as written; a bare one joins GOLDPATH.
    const std::string expected =
        c.taglineFile.empty() || c.taglineFile[0] == '/' ? c.taglineFile : HostSlashes(folder + c.taglineFile);
    EXPECT_EQ(setup.taglineFile, expected) << c.what;
    EXPECT_EQ(setup.taglineChar, c.mark) << c.what;
    // The key file follows GOLDPATH as well: "GOLDPATH sub" moves it to sub/goldkeys.cfg, and
    // without one it is looked for beside golded.cfg.
    EXPECT_EQ(setup.KeysPath(), HostSlashes(folder + c.keys)) << c.what;
  }
}

// The first hit wins, in this order: --dir, the variables, the user's folders on POSIX, the
// current directory, and on Windows the program's folder. --dir is final: with nothing there the
// search fails, even if the current directory has a golded.cfg. Of the variables only the first
// one set counts: when GOLDED names the empty folder g, GED is not tried, and the search goes on
// to cwd.
TEST(FindGoldedConfig, InGoldedPlusOwnOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files, under the test's folder
    std::vector<std::pair<std::string, std::string>> variables;  // values under the test's folder
    std::string dir;                   // --dir, under the test's folder
    std::string found;                 // "" for none
  };
#ifdef _WIN32
  const std::string own = "gedw32.cfg";
#else
  const std::string own = "golded.conf";
#endif
  const Case cases[] = {
      {"the current directory", {"cwd/golded.cfg"}, {}, "", "cwd/golded.cfg"},
      {"the system's own name first", {"cwd/golded.cfg", "cwd/" + own}, {}, "", "cwd/" + own},
      {"GOLDED names a folder", {"g/golded.cfg", "cwd/golded.cfg"}, {{"GOLDED", "g"}}, "", "g/golded.cfg"},
      {"GOLDED names a file", {"g/my.cfg", "cwd/golded.cfg"}, {{"GOLDED", "g/my.cfg"}}, "", "g/my.cfg"},
      {"GED when GOLDED is not set", {"g/golded.cfg", "cwd/golded.cfg"}, {{"GED", "g"}}, "", "g/golded.cfg"},
      {"only the first variable set counts", {"h/golded.cfg", "cwd/golded.cfg"}, {{"GOLDED", "g"}, {"GED", "h"}}, "", "cwd/golded.cfg"},
      {"--dir before all", {"d/golded.cfg", "g/golded.cfg"}, {{"GOLDED", "g"}}, "d", "d/golded.cfg"},
      {"--dir naming the file", {"d/x.cfg"}, {}, "d/x.cfg", "d/x.cfg"},
      {"--dir and nothing there", {"cwd/golded.cfg"}, {}, "d", ""},
      {"nowhere", {}, {}, "", ""},
#ifndef _WIN32
      {"~/fido/etc/ before the current directory", {"home/fido/etc/golded.cfg", "cwd/golded.cfg"}, {}, "", "home/fido/etc/golded.cfg"},
      {"~/ftn/etc/ then", {"home/ftn/etc/golded.cfg", "home/.golded/golded.cfg"}, {}, "", "home/ftn/etc/golded.cfg"},
      {"~/.golded/ last of the user's", {"home/.golded/golded.cfg", "cwd/golded.cfg"}, {}, "", "home/.golded/golded.cfg"},
      {"a variable before the user's folders", {"home/fido/etc/golded.cfg", "g/golded.cfg"}, {{"GOLDED", "g"}}, "", "g/golded.cfg"},
#else
      {"GEDW32 before GOLDED", {"w/golded.cfg", "g/golded.cfg"}, {{"GEDW32", "w"}, {"GOLDED", "g"}}, "", "w/golded.cfg"},
      {"the program's folder last", {"prog/golded.cfg"}, {}, "", "prog/golded.cfg"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string root = (dir.path() / "").string();
    // All three folders exist in each case, even when the case puts no file in them, so a miss
    // there comes from the missing file and not from a missing folder.
    for (const std::string& name : {std::string("cwd"), std::string("home"), std::string("prog")})
      std::filesystem::create_directories(dir.path() / name);
    for (const std::string& name : c.present) {
      std::filesystem::create_directories((dir.path() / name).parent_path());
      WriteFile(dir.path() / name, "USERNAME X\n");
    }
    HostEnvironment env;
    // The captures are references to c and root, which is fine only because env is used up within
    // this turn of the loop. The table's values are relative, and root makes them point into this
    // case's folder.
    env.variable = [&](const std::string& name) -> std::optional<std::string> {
      for (const auto& [n, v] : c.variables)
        if (n == name) return root + v;
      return std::nullopt;
    };
    env.currentDirectory = root + "cwd/";
    env.programFolder = root + "prog/";
    // Only a leading "~/" is replaced, and substr(2) drops it: "~/fido/etc/" becomes
    // home/fido/etc/ under root. Other paths come back as they are.
    env.expandHome = [&](std::string_view path) {
      return path.starts_with("~/") ? root + "home/" + std::string(path.substr(2)) : std::string(path);
    };
    std::string found;
    std::vector<std::string> tried;
    // An empty --dir has to stay empty. With root put before it, it would look like a folder given
    // by the user and end the search there.
    const bool ok = FindGoldedConfig(DosFiles{}, env, c.dir.empty() ? "" : root + c.dir, found, tried);
    EXPECT_EQ(ok, !c.found.empty()) << c.what;
    EXPECT_EQ(HostSlashes(found), c.found.empty() ? "" : HostSlashes(root + c.found)) << c.what;
    if (!ok) {
      // A failed search must say where it looked, as the installer's error message lists those
      // places for the user.
      EXPECT_FALSE(tried.empty()) << c.what;
    }
  }
}

// Only a path holding characters that the shell treats specially is quoted; a plain one stays
// bare. Inside sh's single quotes a quote can't be escaped, so o'neil is written o'\''neil: close
// the quotes, add an escaped quote, open them again. A '=' is enough to have the path quoted.
TEST(UtilEntryLines, NameTheProgramAsOneShellWord) {
  struct Case { uint16_t number; std::string path, entry; };
  // With no character set and '.' as the mark, the entry carries neither /CS: nor /IT:, which
  // leaves the path as the one thing that differs between the cases.
  const EntryOptions plain{"@path", "", '.'};
#ifdef _WIN32
  // cmd /c: quotes around a path that needs them, and a pair around the line that cmd
  // strips, so that the path's quotes survive whatever it holds.
  const Case cases[] = {
      {1, "C:\\Fido\\kestro.exe", "EXTERNUTIL 1 -KeepCtrl C:\\Fido\\kestro.exe @path @file"},
      {7, "C:\\Program Files\\Kestro\\kestro.exe",
       "EXTERNUTIL 7 -KeepCtrl \"\"C:\\Program Files\\Kestro\\kestro.exe\" @path @file\""},
      {7, "D:\\Fido&Co (new)\\kestro.exe", "EXTERNUTIL 7 -KeepCtrl \"\"D:\\Fido&Co (new)\\kestro.exe\" @path @file\""},
      {7, "\\\\server\\fido\\kestro.exe", "EXTERNUTIL 7 -KeepCtrl \\\\server\\fido\\kestro.exe @path @file"},
  };
#else
  const Case cases[] = {
      {1, "/usr/local/bin/kestro", "EXTERNUTIL 1 -KeepCtrl /usr/local/bin/kestro @path @file"},
      {100, "/opt/kestro-2.2/bin/kestro", "EXTERNUTIL 100 -KeepCtrl /opt/kestro-2.2/bin/kestro @path @file"},
      {7, "/home/fido sysop/bin/kestro", "EXTERNUTIL 7 -KeepCtrl '/home/fido sysop/bin/kestro' @path @file"},
      {7, "/home/o'neil/kestro", "EXTERNUTIL 7 -KeepCtrl '/home/o'\\''neil/kestro' @path @file"},
      {7, "/srv/$HOME/k*", "EXTERNUTIL 7 -KeepCtrl '/srv/$HOME/k*' @path @file"},
      {7, "/srv/a=b/kestro", "EXTERNUTIL 7 -KeepCtrl '/srv/a=b/kestro' @path @file"},
  };
#endif
  for (const Case& c : cases) {
    // Four lines are expected: an empty one to part the block from the text above it, the comment,
    // a bare ";" and the entry.
    const std::vector<std::string> expected = {"", "; Call for the Tagline thief \"Kestro\".", ";", c.entry};
    EXPECT_EQ(UtilEntryLines(HookKind::Message, c.number, c.path, plain), expected) << c.path;
  }
  EXPECT_EQ(UtilEntryLines(HookKind::Message, 1, "/x", plain)[1].size(), 38u);
}

// -KeepCtrl goes to the message and area entries but not to the tagline file's, which also leaves
// out the mark when one is set. "@path" stands for a folder, and --edit needs a file, so there it
// becomes "@pathKESTRO.TXT".
TEST(UtilEntryLines, EachKindWithTheTaglineFileSetAndMark) {
  struct Case { const char* what; HookKind kind; EntryOptions options; std::string entry; };
#ifdef _WIN32
  const std::string tags = "\"C:\\My Fido\\tags.txt\"", mark = "\"/IT:\\\"___ \\\"\"";
#else
  // tags is already quoted, as the caller of UtilEntryLines has to hand it over: it goes into the
  // entry unchanged. The mark is given as one character, and the function itself builds and quotes
  // the argument: '_' becomes three of them and a blank.
  const std::string tags = "'/home/my fido/tags.txt'", mark = "'/IT:\"___ \"'";
#endif
  const Case cases[] = {
      {"message, all", HookKind::Message, {tags, "CP866", '_'},
       "EXTERNUTIL 2 -KeepCtrl /k " + tags + " @file /CS:CP866 " + mark},
      {"message, only the mark", HookKind::Message, {"@path", "", '_'}, "EXTERNUTIL 2 -KeepCtrl /k @path @file " + mark},
      {"tagline file", HookKind::TaglineFile, {tags, "KOI8-R", '_'}, "EXTERNUTIL 2 /k --edit " + tags + " /CS:KOI8-R"},
      {"tagline file in GoldED+'s folder", HookKind::TaglineFile, {"@path", "", '.'}, "EXTERNUTIL 2 /k --edit @pathKESTRO.TXT"},
      {"area", HookKind::Area, {tags, "CP866", '.'},
       "EXTERNUTIL 2 -KeepCtrl /k " + tags + " --area @areatype @areapath@areaname /CS:CP866"},
      {"area with the mark", HookKind::Area, {"@path", "", '_'},
       "EXTERNUTIL 2 -KeepCtrl /k @path --area @areatype @areapath@areaname " + mark},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = UtilEntryLines(c.kind, 2, "/k", c.options);
    // The checks below index up to lines[3], so a list of another length has to end the test here.
    ASSERT_EQ(lines.size(), 4u) << c.what;
    EXPECT_EQ(lines[1], GoldedComment(c.kind)) << c.what;
    EXPECT_EQ(lines[3], c.entry) << c.what;
    // The entry just written is read back: its kind must be recognisable from the command alone,
    // since nothing else about it is stored in golded.cfg.
    std::string command;
    ASSERT_TRUE(UtilEntryCommand(lines[3], command)) << c.what;
    EXPECT_EQ(KindOfCommand(command), c.kind) << c.what;
  }
#ifndef _WIN32
  // The mark reaches Kestro with its quotes and its blank, as one argument.
  EXPECT_EQ(FirstShellWord(mark), "/IT:\"___ \"");
#endif
}

// ReadSetup keeps the last value as it is spelt, and KnownCharset then lets through only names
// that Kestro knows, without changing their case: "cp866" stays "cp866". Anything else becomes "",
// and with that no /CS: is written.
TEST(KnownCharset, OnlyASetKestroKnows) {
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
      {"a set Kestro does not know", "XLATLOCALSET XYZ-1\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KnownCharset(ReadSetup(c.config).localSet), c.charset) << c.what;
  EXPECT_EQ(ReadSetup("XLATLOCALSET XYZ-1\n").localSet, "XYZ-1") << "kept as spelt, for the notes";
}

// There are four rows of nine keys, so a key's index is row * 9 + digit - 1: ^F1 is 2 * 9 + 0 = 18
// and the plain F9 is 3 * 9 + 8 = 35. The empty string after F9 is what ends the loop.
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

// A line blocks a key by its first character, the modifier, and the first digit found after it,
// wherever that stands. So "@F10" blocks @F1, and "@READ 2" blocks @F2. A free key may be passed
// over because of this, but the first one offered has no such line against it.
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
         // The text is cut just before the line of the plain F1. The search for it starts at "^F9"
         // because "F1 ExternUtil01" is also part of the "@F1", "#F1" and "^F1" lines further up.
         std::string s = AllCandidates();
         return s.substr(0, s.find("F1 ExternUtil01", s.find("^F9")));
       }(), "F1"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> keys = FreeKeys(Config(c.content), 1);
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0], c.expected) << c.what;
  }
  EXPECT_EQ(FreeKeys(Config(Lines({"@F1 A", "@F3 B"})), 3), (std::vector<std::string>{"@F2", "@F4", "@F5"}));
}

TEST(FindFreeKey, AllThirtySixBound) {
  EXPECT_TRUE(FreeKeys(Config(AllCandidates()), 3).empty());
  std::string allButTwo = AllCandidates();
  // The "\n" in front tells the plain F8 from "@F8", and + 1 keeps that line end. "F8
  // ExternUtil01" is 3 + 12 = 15 characters, so its own CR LF stays behind as an empty line, which
  // binds nothing.
  allButTwo.erase(allButTwo.rfind("\nF8 ") + 1, 15);
  allButTwo.erase(allButTwo.rfind("\nF9 ") + 1, 15);
  EXPECT_EQ(FreeKeys(Config(allButTwo), 3), (std::vector<std::string>{"F8", "F9"}));
}

// GoldED's own switches, such as -NoPause, come before the program and are skipped, then the
// shell's quotes and backslashes are undone. A command that begins with ';' still makes the line
// an entry, so its number counts as used, but the program it names is empty.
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
    // The program is compared only for entries; for other lines the test expects nothing of
    // command.
    if (c.entry) {
      EXPECT_EQ(FirstShellWord(command), c.program) << c.line;
    }
  }
}

// The number needs two digits after ExternUtil, so "ExternUtil2" gives 0, the answer for a line
// that runs no utility. KeyBindingLines writes its numbers in the same padded form.
TEST(BoundUtilNumber, TheNumberAKeyRuns) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"@F2 ExternUtil02", 2}, {"\t#f5\t\texternutil12", 12}, {"@F2 ExternUtil2", 0},
      {";@F2 ExternUtil02", 0}, {"@F2 READquotemsg", 0}, {"@F2", 0}, {"@F2 ExternUtil0x", 0},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(BoundUtilNumber(line), number) << line;
}

// The key comes back in upper case, "#f5" as "#F5", and is checked only when the line matches.
// "ExternUtil02" on its own has no key in front and so does not count.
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

// The first line end decides for the whole file: "a\nb\r\n" gives LF and "a\r\nb\n" gives CR LF. A
// lone CR gives CR LF, and a text with no line end gives LF. Ctrl-Z does not end the reading, so
// the line behind it is counted too.
TEST(ConfigFile, LinesAndTheirOwnLineEnd) {
  struct Case { std::string bytes; size_t lines; std::string end; };
  const Case cases[] = {
      {"", 0, "\n"},        {"a", 1, "\n"},          {"a\nb\r\n", 2, "\n"},
      {"a\r\nb\n", 2, "\r\n"}, {"a\rb", 2, "\r\n"}, {"a\r\n\x1A" "b\r\n", 2, "\r\n"},
  };
  for (const Case& c : cases) {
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

// The padding only widens and never cuts: 7 becomes "07", while 100 and 65535 keep all their
// digits.
TEST(TwoDigits, PadsBelowTenOnly) {
  const std::pair<unsigned, std::string> cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {12, "12"}, {100, "100"},
                                                    {65535, "65535"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(TwoDigits(n), text) << n;
}

// The block has the same four-line shape as the one for golded.cfg, but its number is padded:
// utility 3 is "ExternUtil03" here and "EXTERNUTIL 3" there.
TEST(KeyBindingLines, BindTheKeyToTheUtility) {
  struct Case { HookKind kind; std::string key; uint16_t number; std::string comment, binding; };
  const Case cases[] = {
      {HookKind::Message, "@F2", 3, "; ALT-F2 : Run Kestro on actual message", "@F2 ExternUtil03"},
      {HookKind::Message, "#F1", 7, "; SHIFT-F1 : Run Kestro on actual message", "#F1 ExternUtil07"},
      {HookKind::TaglineFile, "^F9", 12, "; CTRL-F9 : Run Kestro on its tagline file", "^F9 ExternUtil12"},
      {HookKind::Area, "F5", 100, "; F5 : Run Kestro on the whole area", "F5 ExternUtil100"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> expected = {"", c.comment, ";", c.binding};
    EXPECT_EQ(KeyBindingLines(c.kind, c.key, c.number), expected) << c.key;
  }
}

}  // namespace
}  // namespace kestro::test
