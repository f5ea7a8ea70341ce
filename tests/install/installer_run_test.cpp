// Whole runs of the installer on the headless machine: screens, files, exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/installer.h"
#include "platform/cp437.h"
#include "support/run_fixture.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// This path holds nothing that the shell would need quoted, so the expected entries can contain it
// as it stands.
constexpr const char* KestroPath = "/usr/local/bin/kestro";

std::string Repeat(int n, std::string_view s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// Console text as UTF-8, its line ends as they are.
std::string Plain(std::string_view cp437) {
  std::string out;
  // Bytes below 20 hex, CR and LF among them, are passed through untouched so that tests can match
  // "\r\n"; the others are converted one at a time.
  for (char c : cp437) out += static_cast<unsigned char>(c) < 0x20 ? std::string(1, c) : Cp437ToUtf8(std::string(1, c));
  return out;
}
std::string Sh(int n) { return Repeat(n, "▒"); }
std::string H(int n) { return Repeat(n, "─"); }

// The three rows of a message box whose frame starts at column x, on the shaded screen.
std::vector<std::string> BoxRows(int x, const std::string& text) {
  // The six extra columns are a blank, the frame and a blank on each side. For the 27 characters
  // of the title at x = 23 the width is 33, and 80 - 23 - 33 = 24 shaded columns remain on the
  // right. size() counts bytes, so the text has to be plain ASCII.
  const int width = static_cast<int>(text.size()) + 6;
  const int right = 80 - x - width;
  return {Sh(x) + " ┌" + H(width - 4) + "┐ " + Sh(right), Sh(x) + " │ " + text + " │ " + Sh(right),
          Sh(x) + " └" + H(width - 4) + "┘ " + Sh(right)};
}

struct Span { int from, to; uint8_t attr; };
// Both ends of a span are included, and a later span overwrites an earlier one. Columns in no span
// keep the base attribute.
std::vector<uint8_t> AttrRow(std::vector<Span> spans, uint8_t base = 0x1F) {
  std::vector<uint8_t> row(80, base);
  for (const Span& s : spans)
    for (int c = s.from; c <= s.to; ++c) row[static_cast<size_t>(c)] = s.attr;
  return row;
}

const std::string Title = "Installation of Kestro v2.2";
const std::string RemovalTitle = "Uninstallation of Kestro v2.2";

// The spans follow from the box at column 23: the title begins three columns in, at 26, and ends
// at 52. The box ends at 55, so its shadow takes columns 56 and 57 beside the lower two rows, and
// on row 4 runs from 25 to 57: the box's width, moved two columns to the right. The top row has no
// shadow.
void ExpectTitleBox(const HeadlessMachine& m) {
  const std::vector<std::string> box = BoxRows(23, Title);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m.Row(1 + r), box[static_cast<size_t>(r)]) << "row " << 1 + r;
  EXPECT_EQ(m.Attrs(1, 0, 80), AttrRow({}));
  EXPECT_EQ(m.Attrs(2, 0, 80), AttrRow({{26, 52, 0x1E}, {56, 57, 0x17}}));
  EXPECT_EQ(m.Attrs(3, 0, 80), AttrRow({{56, 57, 0x17}}));
  EXPECT_EQ(m.Attrs(4, 0, 80), AttrRow({{25, 57, 0x17}}));
}

#ifdef _WIN32
const std::string Sep = "\\";
#else
const std::string Sep = "/";
#endif

// What the fixture's files look like to a run: none of the user's variables, the test's
// folder as the current directory, a home of its own.
HostEnvironment TestEnvironment(const std::filesystem::path& root) {
  HostEnvironment env;
  env.variable = [](const std::string&) { return std::optional<std::string>(); };
  env.currentDirectory = root.string() + Sep;
  // root is captured by value, because the function outlives the reference passed in: the
  // environment is returned and used later.
  env.expandHome = [root](std::string_view path) {
    return path.starts_with("~/") ? (root / "home").string() + Sep + std::string(path.substr(2)) : std::string(path);
  };
  return env;
}

InstallOptions Options(const std::string& program = KestroPath, const std::string& dirArg = "") {
  InstallOptions o;
  o.kestroPath = program;
  o.dir = dirArg;
  // The current directory is read at the time of the call, so a test has to make its TempDir
  // before it asks for options. This is also how a run inside a loop lands in that case's own
  // folder.
  o.env = TestEnvironment(std::filesystem::current_path());
  return o;
}

int InstallOn(HeadlessMachine& m, const std::string& program = KestroPath) { return RunInstall(m, Options(program)); }
int RemoveOn(HeadlessMachine& m, const std::string& program = KestroPath) { return RunRemove(m, Options(program)); }

// What an install is expected to have written. The defaults describe a run on files with nothing
// taken, so GoldedBlocks({}, e) means numbers 1, 2 and 3 and not an empty text. charset and mark
// carry their leading blank, as they are appended directly.
struct Added {
  std::vector<int> numbers = {1, 2, 3};
  std::vector<std::string> keys = {"@F1", "@F2", "@F3"};
  std::string output = "@path";
  std::string charset = "";  // " /CS:..." or ""
  std::string mark = "";     // " '/IT:...'" or ""
  std::string program = KestroPath;
};
Added With(std::vector<int> numbers, std::vector<std::string> keys = {"@F1", "@F2", "@F3"}, std::string output = "@path",
           std::string charset = "", std::string mark = "") {
  Added a;
  a.numbers = std::move(numbers);
  a.keys = std::move(keys);
  a.output = std::move(output);
  a.charset = std::move(charset);
  a.mark = std::move(mark);
  return a;
}

// The three blocks an install writes into golded.cfg, in line end e.
std::string GoldedBlocks(const Added& a, std::string_view e) {
  const std::string E(e);
  // As an output "@path" names a folder, but --edit works on a file, so this entry alone gets the
  // file's name added.
  const std::string edit = a.output == "@path" ? "@pathKESTRO.TXT" : a.output;
  const std::string lines[3][2] = {
      {"; Call for the Tagline thief \"Kestro\".", "-KeepCtrl " + a.program + " " + a.output + " @file" + a.charset + a.mark},
      {"; Kestro on its tagline file: browse, edit and clean it.", a.program + " --edit " + edit + a.charset},
      {"; Kestro on the whole area: the taglines of every message.",
       "-KeepCtrl " + a.program + " " + a.output + " --area @areatype @areapath@areaname" + a.charset + a.mark},
  };
  // Each block begins with a line end. After a complete line that makes an empty line; after an
  // unended last line it ends that line instead. The loop follows numbers, so With({1}) yields the
  // message block alone.
  std::string text;
  for (size_t i = 0; i < a.numbers.size(); ++i)
    text += E + lines[i][0] + E + ";" + E + "EXTERNUTIL " + std::to_string(a.numbers[i]) + " " + lines[i][1] + E;
  return text;
}

// The three blocks an install writes into goldkeys.cfg.
std::string KeyBlocks(const Added& a, std::string_view e) {
  // Runs over numbers but reads keys with the same index, so there must be at least as many keys
  // as numbers. The number is padded to two digits here, unlike in GoldedBlocks.
  const std::string E(e);
  const char* what[] = {"actual message", "its tagline file", "the whole area"};
  std::string text;
  for (size_t i = 0; i < a.numbers.size(); ++i)
    text += E + "; " + KeyDisplayName(a.keys[i]) + " : Run Kestro on " + what[i] + E + ";" + E + a.keys[i] +
            " ExternUtil" + TwoDigits(static_cast<unsigned>(a.numbers[i])) + E;
  return text;
}

// Counts the files directly in the folder, without subfolders. Tests use it to show that a run
// neither created a file nor left a temporary one behind.
size_t RegularFiles(const std::filesystem::path& dir = ".") {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Each test gets an empty current directory and one machine. A machine keeps its screen, its
// output and its script of keys, so tests that run the installer again make a new one. Cases in a
// loop make their own TempDir, and WriteConfig, which uses relative names, then writes there.
class InstallRun : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessMachine machine;

  void WriteConfig(const std::string& golded, const std::string& keys) {
    WriteFile("golded.cfg", golded);
    WriteFile("goldkeys.cfg", keys);
  }
  int Install(const std::string& path = KestroPath) { return RunInstall(machine, Options(path)); }
};

// Number 1 and the key @F1 are taken in these two files, which is why OnGolded expects 2 to 4 and
// @F2 to @F4.
const std::string Golded = "username Ivan Durak\r\naddress 2:5020/9999.99\r\nEXTERNUTIL 1 NOTEPAD.EXE @file\r\n";
const std::string Keys = "; GoldED keyboard configuration\r\n@F1\tREADquotemsg\r\n^BackSpace\tEditDelLeft\r\n";
const Added OnGolded = With({2, 3, 4}, {"@F2", "@F3", "@F4"});

TEST_F(InstallRun, ProgressScreenBeforeTheKey) {
  WriteConfig(Golded, Keys);
  // The checks sit in a callback that runs only if the installer gets to the point of waiting for
  // a key. The flag shows that it did; otherwise a run that skipped the screen would pass.
  bool checked = false;
  machine.Then([&] {
    checked = true;
    const HeadlessMachine& m = machine;
    EXPECT_EQ(m.Row(0), Sh(80));
    ExpectTitleBox(m);
    EXPECT_EQ(m.Row(5), Sh(80));
    struct Box { int row; std::string text; };
    const Box boxes[] = {
        {6, "Searching first ExternUtil free...  Found: 2, 3, 4"},
        {11, "Searching first Key free... Found: ALT-F2, ALT-F3, ALT-F4"},
        {16, "Actualizating golded.cfg and goldkeys.cfg...  OK"},
        {21, "Press any key to continue..."},
    };
    for (const Box& b : boxes) {
      // Centres a box of size + 6 columns on 80: (80 - size - 6) / 2. For the 28 characters of
      // "Press any key to continue..." x is 23, so the text fills columns 26 to 53, as the
      // attribute check further down expects.
      const int x = (74 - static_cast<int>(b.text.size())) / 2;
      const std::vector<std::string> rows = BoxRows(x, b.text);
      for (int r = 0; r < 3; ++r) EXPECT_EQ(m.Row(b.row + r), rows[static_cast<size_t>(r)]) << "row " << b.row + r;
      EXPECT_EQ(m.Row(b.row + 3), Sh(80)) << "row " << b.row + 3;
    }
    EXPECT_EQ(m.Attrs(22, 0, 80), AttrRow({{26, 53, 0x9B}, {57, 58, 0x17}}));
    EXPECT_EQ(m.Attrs(24, 0, 80), AttrRow({{25, 58, 0x17}}));
    EXPECT_EQ(m.CursorShape(), 0);
    // Both files already hold their lines when the key is asked for.
    EXPECT_NE(ReadFile("golded.cfg"), Golded);
    EXPECT_NE(ReadFile("goldkeys.cfg"), Keys);
  });
  machine.Key(' ');
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(machine.setTextModeCalls, 1);
}

TEST_F(InstallRun, NotesScreenThenAClearedTerminalAndPlainLines) {
  WriteConfig(Golded, Keys);
  bool checked = false;
  // 'x' answers the progress screen, so the callback runs at the second wait, with the notes on
  // the screen. The 'y' queued after it ends that wait.
  machine.Key('x').Then([&] {
    checked = true;
    const HeadlessMachine& m = machine;
    EXPECT_EQ(m.Row(0), Sh(80));
    ExpectTitleBox(m);
    // The height of the notes box depends on their text, so its top and bottom rows are searched
    // for rather than fixed.
    int top = -1, bottom = -1;
    for (int r = 5; r <= 23; ++r) {
      // find returns a byte offset and each shade character takes three bytes in UTF-8, so column
      // 4 is offset 12: hence Sh(4).size() and not 4.
      if (m.Row(r).find(" ┌─ NOTES ") == Sh(4).size()) top = r;
      if (m.Row(r).find(" └" + H(68) + "┘ ") == Sh(4).size()) bottom = r;
    }
    ASSERT_GE(top, 5) << m.Screen();
    ASSERT_GT(bottom, top) << m.Screen();
    // The box may end on row 22 at the latest: its shadow takes the row below it, and row 24
    // belongs to the prompt.
    EXPECT_LE(bottom, 22);
    EXPECT_EQ(m.Attrs(top, 0, 80), AttrRow({{8, 12, 0x1A}}));
    EXPECT_EQ(m.Attrs(bottom + 1, 0, 80), AttrRow({{6, 77, 0x17}}));
    const std::string screen = m.Screen();
    for (const char* said : {"ALT-F2 (@F2): Kestro on the message", "\"EXTERNUTIL 2\"", "ALT-F3 (@F3)", "ALT-F4 (@F4)",
                             "kestro --edit", "kestro --area", "KESTRO.TXT", "TAGLINE"})
      EXPECT_NE(screen.find(said), std::string::npos) << said << "\n" << screen;
    EXPECT_EQ(Cp437ToUtf8(m.Text(24, 0, 23)), "Press any key to finish");
    EXPECT_EQ(m.Attrs(24, 0, 80), AttrRow({}, 0x07));
    EXPECT_EQ(m.CursorRow(), 23);
    EXPECT_EQ(m.CursorShape(), 1);
    EXPECT_FALSE(m.restored);
    EXPECT_EQ(m.stdoutBytes, "") << "the plain lines come after the screen";
  });
  machine.Key('y');
  ASSERT_EQ(Install(), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(machine.ScriptDone());
  // The screen is left blank with the cursor at its top, then given back.
  EXPECT_TRUE(machine.restored);
  EXPECT_EQ(machine.Row(3), std::string(80, ' '));
  EXPECT_EQ(machine.CursorShape(), 1);
  const std::string out = Plain(machine.stdoutBytes);
  // rfind with position 0 can match only at the start, so this checks that the output begins with
  // the text.
  EXPECT_EQ(out.rfind("Installation of Kestro v2.2\r\n  Keys: ALT-F2 (@F2): Kestro on the message", 0), 0u) << out;
  EXPECT_NE(out.find("TAGLINE @" + (dir.path() / "KESTRO.TXT").string()), std::string::npos) << out;
  EXPECT_NE(out.find("by writting the right path"), std::string::npos) << out;
}

TEST_F(InstallRun, WithoutATerminalOnlyPlainLines) {
  WriteConfig(Golded, Keys);
  // A reason set here makes the machine refuse the full screen. That is no error for the
  // installer: the files are written as usual, the exit code is 0 and stderr stays empty.
  machine.fullScreenUnavailable = "no terminal";
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(machine.setTextModeCalls, 0);
  EXPECT_EQ(machine.Row(10), std::string(80, ' ')) << "nothing drawn";
  EXPECT_EQ(ReadFile("golded.cfg"), Golded + GoldedBlocks(OnGolded, "\r\n"));
  const std::string out = Plain(machine.stdoutBytes);
  EXPECT_NE(out.find("Keys: ALT-F2 (@F2): Kestro on the message, \"EXTERNUTIL 2\"; ALT-F3 (@F3)"), std::string::npos) << out;
  EXPECT_EQ(machine.stderrBytes, "");
  // Plain lines for --remove too.
  HeadlessMachine remove;
  remove.fullScreenUnavailable = "no terminal";
  ASSERT_EQ(RemoveOn(remove), 0);
  EXPECT_NE(Plain(remove.stdoutBytes).find("Removed from golded.cfg: \"EXTERNUTIL 2\""), std::string::npos)
      << remove.stdoutBytes;
  // The removal, also without a screen, has to bring back the exact bytes from before the install.
  EXPECT_EQ(ReadFile("golded.cfg"), Golded);
}

TEST_F(InstallRun, WritesThreeBlocksByteForByte) {
  struct Case { const char* what; std::string golded, keys; Added added; };
#ifdef _WIN32
  const std::string tagsIn = "C:\\Fido Tags\\all.txt", tagsArg = "\"C:\\Fido Tags\\all.txt\"", mark = " \"/IT:\\\"___ \\\"\"";
#else
  // tagsIn is the path as golded.cfg holds it, and tagsArg the same path as one shell word. The
  // blank in it forces the quotes in the entry.
  const std::string tagsIn = "/home/fido tags/all.txt", tagsArg = "'/home/fido tags/all.txt'", mark = " '/IT:\"___ \"'";
#endif
  // Numbers are blocked from both files: with 1 used by an entry and 2 and 4 run by keys, the
  // install takes 3, 5 and 6. Gaps are filled in the same way: 2 and 4 taken leave 1, 3 and 5. The
  // character set goes to all three entries, the mark only to the message and area ones.
  const Case cases[] = {
      {"plain", Golded, Keys, OnGolded},
      {"the local character set", Golded + "XLATLOCALSET KOI8-R\r\n", Keys,
       With({2, 3, 4}, {"@F2", "@F3", "@F4"}, "@path", " /CS:KOI8-R")},
      {"the tagline file GoldED+ draws from, and its mark",
       Golded + "TAGLINE @" + tagsIn + "\r\nTAGLINECHAR _\r\n", Keys, With({2, 3, 4}, {"@F2", "@F3", "@F4"}, tagsArg, "", mark)},
      // A key that runs a number takes it: Kestro would get the user's own key.
      {"numbers a key runs are skipped", "EXTERNUTIL 1 A\r\n", "@F5 ExternUtil02\r\n#F1 ExternUtil04\r\n",
       With({3, 5, 6})},
      {"gaps are filled", "EXTERNUTIL 2 A\r\nEXTERNUTIL 4 A\r\n", "", With({1, 3, 5})},
  };
  for (const Case& c : cases) {
    // Makes a fresh current directory for the case, so the files of the case before it can't be
    // found again.
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine m;
    ASSERT_EQ(InstallOn(m), 0) << c.what;
    // Each file follows its own line ends: an empty goldkeys.cfg gets LF even while golded.cfg
    // beside it is written with CR LF.
    const std::string e = c.keys.empty() ? "\n" : "\r\n";
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded + GoldedBlocks(c.added, "\r\n")) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys + KeyBlocks(c.added, e)) << c.what;
  }
}

// The numbers 1, 2 and 3 are spread over three files, one included by another, so 4 is the first
// free one only if the whole chain is read. The new entries go to the top file alone.
TEST_F(InstallRun, NumbersIncludedFilesUse) {
  WriteConfig("INCLUDE utils.cfg\nEXTERNUTIL 1 A\n", "");
  WriteFile("utils.cfg", "EXTERNUTIL 2 B\nINCLUDE more.cfg\n");
  WriteFile("more.cfg", "EXTERNUTIL 3 C\n");
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), "INCLUDE utils.cfg\nEXTERNUTIL 1 A\n" + GoldedBlocks(With({4, 5, 6}), "\n"));
  EXPECT_EQ(ReadFile("utils.cfg"), "EXTERNUTIL 2 B\nINCLUDE more.cfg\n") << "an included file is not written";
}

TEST_F(InstallRun, TheKeyFileInGoldPathAndMadeWhenMissing) {
  std::filesystem::create_directories("gold");
  WriteFile("golded.cfg", "GOLDPATH " + (dir.path() / "gold").string() + "\n");
  // This file binds @F1, yet the new keys still start at @F1: neither its contents nor its place
  // count once GOLDPATH points elsewhere.
  WriteFile("goldkeys.cfg", "@F1 X\n");  // beside golded.cfg, but not where GoldED+ reads it
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), "@F1 X\n");
  const std::string made = ReadFile("gold/goldkeys.cfg");
  // A made file begins with the header, which is also what lets a later --remove tell it from one
  // the user wrote.
  EXPECT_EQ(made, std::string(MadeKeysHeader) + "\n" + KeyBlocks({}, "\n"));
  EXPECT_NE(Plain(machine.stdoutBytes).find("made now"), std::string::npos) << machine.stdoutBytes;

  // --remove deletes the file it made, with nothing else in it; a file the user added to stays.
  HeadlessMachine remove;
  ASSERT_EQ(RemoveOn(remove), 0);
  EXPECT_FALSE(std::filesystem::exists("gold/goldkeys.cfg"));
  EXPECT_EQ(ReadFile("golded.cfg"), "GOLDPATH " + (dir.path() / "gold").string() + "\n");
  HeadlessMachine again;
  ASSERT_EQ(InstallOn(again), 0);
  // With a line of the user's own in it the made file is no longer just the installer's, so the
  // removal takes out the blocks and keeps both the header and that line.
  WriteFile("gold/goldkeys.cfg", ReadFile("gold/goldkeys.cfg") + "@F9 READmsgreply\n");
  HeadlessMachine removeAgain;
  ASSERT_EQ(RemoveOn(removeAgain), 0);
  EXPECT_EQ(ReadFile("gold/goldkeys.cfg"), std::string(MadeKeysHeader) + "\n@F9 READmsgreply\n");
}

// The refusal has to come before anything is written: golded.cfg keeps its bytes and the exit code
// is 1. A key file made here would hold nothing but the header and Kestro's own keys.
TEST_F(InstallRun, NoKeyFileMadeWhenGoldedKeepsNoDefaultKeys) {
  WriteFile("golded.cfg", "KEYBDEFAULTS No\n");
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(ReadFile("golded.cfg"), "KEYBDEFAULTS No\n");
  EXPECT_FALSE(std::filesystem::exists("goldkeys.cfg"));
  EXPECT_NE(Plain(machine.stderrBytes).find("KEYBDEFAULTS No"), std::string::npos);
}

// A run that finds its own program in an entry ends with 0 and writes to neither file, even if no
// key runs that entry. Tabs, the case of the keyword, extra switches and quotes around the path
// must not hide it, or a second set of entries would be added.
TEST_F(InstallRun, AlreadyHookedChangesNothing) {
  struct Case { const char* what; std::string golded, keys; std::vector<std::string> said; };
  // Every case uses number 3, so the same screen text can be expected for all of them.
  const std::string ours = "EXTERNUTIL 3 -KeepCtrl /usr/local/bin/kestro @path @file\n";
  const Case cases[] = {
      {"entry and key", "a\n" + ours, "@F1 X\n@F4 ExternUtil03\n", {"is already \"EXTERNUTIL 3\"", "on the key ALT-F4 (@F4)"}},
      {"entry without a key", ours, "", {"no key of goldkeys.cfg runs it yet"}},
      {"switches added, tabs and case", "\texternutil\t3  -NoPause -keepctrl /usr/local/bin/kestro @path @file /NS\r\n",
       "\t#f2\texternutil03\r\n", {"on the key SHIFT-F2 (#F2)"}},
      // An entry of an older install: GoldED+ hands it the message without its origin
      // under -NoKeepCtrl.
      {"an older entry without -KeepCtrl", "EXTERNUTIL 3 /usr/local/bin/kestro @path @file\n", "",
       {"That line has no -KeepCtrl", "\"EXTERNUTIL 3 -KeepCtrl ...\"", "kestro-install --remove, then kestro-install again"}},
#ifdef _WIN32  // cmd's quotes, and the outer pair it takes off
      {"quoted path", "EXTERNUTIL 3 -KeepCtrl \"/usr/local/bin/kestro\" @path @file\n", "", {"is already"}},
      {"outer quotes, other case", "EXTERNUTIL 3 -KeepCtrl \"\"/USR/local/bin/kestro\" @path @file\"\n", "", {"is already"}},
#else
      {"quoted path", "EXTERNUTIL 3 -KeepCtrl '/usr/local/bin/kestro' @path @file\n", "", {"is already"}},
#endif
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine m;
    bool checked = false;
    m.Then([&] {
      checked = true;
      EXPECT_NE(m.Text(7, 0, 80).find("Searching first ExternUtil free...  Kestro is already EXTERNUTIL 3"),
                std::string::npos)
          << c.what << "\n" << m.Screen();
      EXPECT_NE(m.Text(17, 0, 80).find("Nothing to actualizate: no file was changed"), std::string::npos) << c.what;
    });
    m.Key('x');
    EXPECT_EQ(InstallOn(m), 0) << c.what;
    EXPECT_TRUE(checked) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    const std::string out = Plain(m.stdoutBytes);
    for (const std::string& said : c.said) EXPECT_NE(out.find(said), std::string::npos) << c.what << ": " << said << "\n" << out;
    // Two conditions are compared for equality: the hint must be missing exactly when the entry
    // has the switch. Leaving out the K lets two searches cover both spellings in the table,
    // "-KeepCtrl" and "-keepctrl".
    EXPECT_EQ(out.find("no -KeepCtrl") == std::string::npos, c.golded.find("eepCtrl") != std::string::npos ||
                                                               c.golded.find("eepctrl") != std::string::npos)
        << c.what;
  }
}

// An entry counts as this Kestro only if its path is the same. One that runs /opt/old/kestro still
// uses up number 1, so the new entries start at 2.
TEST_F(InstallRun, AnotherKestroIsNotThisOne) {
  WriteConfig("EXTERNUTIL 1 /opt/old/kestro @path @file\n", "");
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), "EXTERNUTIL 1 /opt/old/kestro @path @file\n" + GoldedBlocks(With({2, 3, 4}), "\n"));
}

// The path holds a blank and is therefore written in quotes. The second run has to undo them
// before it compares, or it would hook the program again.
TEST_F(InstallRun, ASecondRunFindsItHooked) {
  WriteConfig("", "");
#ifdef _WIN32
  const std::string program = "C:\\Fido Tools\\kestro.exe";
#else
  const std::string program = "/opt/fido tools/kestro";
#endif
  ASSERT_EQ(Install(program), 0);
  const std::string golded = ReadFile("golded.cfg"), keys = ReadFile("goldkeys.cfg");
  EXPECT_NE(golded, "");
  HeadlessMachine second;
  ASSERT_EQ(InstallOn(second, program), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys);
  const std::string out = Plain(second.stdoutBytes);
  for (const char* said : {"on the key ALT-F1 (@F1)", "on the key ALT-F2 (@F2)", "on the key ALT-F3 (@F3)"})
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
  // None of the entries just written may set off the hint about a missing -KeepCtrl, not even the
  // tagline file's, which is written without it.
  EXPECT_EQ(out.find("-KeepCtrl"), std::string::npos) << out;
}

TEST_F(InstallRun, WritesTheFilesOwnLineEnds) {
  struct Case { const char* what; std::string before; std::string end; };
  // Without any line end the default is LF, and the block's leading line end then closes the open
  // line: "a" becomes "a\n" followed by the comment. With mixed ends the first one decides, so
  // "a\r\nb\n" is continued in CR LF.
  const Case cases[] = {
      {"LF", "a\nb\n", "\n"},
      {"CR LF", "a\r\nb\r\n", "\r\n"},
      {"empty", "", "\n"},
      {"one line without an end", "a", "\n"},
      {"LF, last line without an end", "a\nb", "\n"},
      {"first line end decides", "a\r\nb\n", "\r\n"},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.before, c.before);
    HeadlessMachine m;
    ASSERT_EQ(InstallOn(m), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.before + GoldedBlocks({}, c.end)) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.before + KeyBlocks({}, c.end)) << c.what;
  }
}

TEST_F(InstallRun, EndOfFileMarksAndUnendedLastLines) {
  struct Case { const char* what; std::string before, after; };
  const std::string added = GoldedBlocks({}, "\r\n");
  // Only a Ctrl-Z that is the last byte is moved behind the new lines; one with more text after it
  // stays put and the blocks go to the end. For "a\nb\r" a second CR is added: the block starts
  // with LF, which would otherwise join the user's CR into a single CR LF, and a removal could not
  // tell them apart.
  const Case cases[] = {
      // Before the mark, where GoldED+ on DOS and Windows still reads them; the mark stays last.
      {"Ctrl-Z at the end", "address 2:5020/9999.99\r\n\x1A", "address 2:5020/9999.99\r\n" + added + "\x1A"},
      {"text after a Ctrl-Z stays", "a\r\n\x1A\x1A\x1A\r\n", "a\r\n\x1A\x1A\x1A\r\n" + added},
      {"lines after a Ctrl-Z count", "EXTERNUTIL 1 X\r\n\x1A\r\nEXTERNUTIL 2 Y\r\n",
       "EXTERNUTIL 1 X\r\n\x1A\r\nEXTERNUTIL 2 Y\r\n" + GoldedBlocks(With({3, 4, 5}), "\r\n")},
      {"last line without an end", "a\r\nb", "a\r\nb" + added},
      {"a lone CR at the end stays its own line end", "a\nb\r", "a\nb\r\r" + GoldedBlocks({}, "\n")},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.before, "@F9 X\r\n\x1A");
    HeadlessMachine m;
    ASSERT_EQ(InstallOn(m), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.after) << c.what;
    // The keys must carry the numbers that golded.cfg got, and the case's expected text tells
    // which. With the default numbers, 3 belongs to the area entry, where "--area" follows
    // "@path", so this search matches only when 3 is the message entry.
    const bool three = c.after.find("EXTERNUTIL 3 -KeepCtrl /usr/local/bin/kestro @path @file") != std::string::npos;
    Added a;
    if (three) a.numbers = {3, 4, 5};
    EXPECT_EQ(ReadFile("goldkeys.cfg"), "@F9 X\r\n" + KeyBlocks(a, "\r\n") + "\x1A") << c.what;
  }
}

// The system's own name wins over golded.cfg when both exist, and names are matched in any case.
// The file is written back under the name it has, so GOLDED.CFG does not gain a lower-case twin.
TEST_F(InstallRun, FindsGoldedsFilesAsGoldedPlusNamesThem) {
  struct Case { std::vector<std::pair<std::string, std::string>> files; std::string updated, keys; int number; };
#ifdef _WIN32
  const std::string own = "gedw32.cfg", ownMixed = "GedW32.Cfg";
#else
  const std::string own = "golded.conf", ownMixed = "Golded.Conf";
#endif
  const Case cases[] = {
      {{{own, "EXTERNUTIL 1 A\r\n"}, {"golded.cfg", ""}, {"goldkeys.cfg", ""}}, own, "goldkeys.cfg", 2},
      {{{"golded.cfg", "EXTERNUTIL 1 A\r\n"}, {"goldkeys.cfg", ""}}, "golded.cfg", "goldkeys.cfg", 2},
      {{{"GOLDED.CFG", ""}, {"GOLDKEYS.CFG", ""}}, "GOLDED.CFG", "GOLDKEYS.CFG", 1},
      {{{ownMixed, ""}, {"GoldKeys.Cfg", ""}}, ownMixed, "GoldKeys.Cfg", 1},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    for (const auto& [name, content] : c.files) WriteFile(name, content);
    HeadlessMachine m;
    ASSERT_EQ(InstallOn(m), 0) << c.updated;
    // The three numbers follow the first free one: with EXTERNUTIL 1 in the chosen file they are
    // 2, 3 and 4.
    const Added a = With({c.number, c.number + 1, c.number + 2});
    for (const auto& [name, content] : c.files) {
      const std::string now = ReadFile(name);
      // The line end is worked out for each file by itself, since a case may pair a CR LF file
      // with an empty one.
      const std::string e = content.empty() ? "\n" : "\r\n";
      if (name == c.updated) {
        EXPECT_EQ(now, content + GoldedBlocks(a, e)) << name;
      } else if (name == c.keys) {
        EXPECT_EQ(now, content + KeyBlocks(a, e)) << name;
      } else {
        EXPECT_EQ(now, content) << name << " must stay as it was";
      }
    }
    EXPECT_EQ(RegularFiles(), c.files.size()) << "no file is created";
  }
}

TEST_F(InstallRun, FoundWhereGoldedPlusLooksAndByDir) {
  // Not in the current directory: in ~/.golded/ of the test's home, and in a folder --dir names.
  std::filesystem::create_directories("elsewhere");
  // This folder lies on no search path, so the first run must not touch it; only --dir leads
  // there.
  WriteFile("elsewhere/golded.cfg", "USERNAME B\n");
#ifndef _WIN32
  std::filesystem::create_directories("home/.golded");
  WriteFile("home/.golded/golded.cfg", "USERNAME A\n");
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("home/.golded/golded.cfg"), "USERNAME A\n" + GoldedBlocks({}, "\n"));
  // The key file is missing there and is made beside the configuration that was found, not in the
  // current directory.
  EXPECT_TRUE(std::filesystem::exists("home/.golded/goldkeys.cfg"));
#endif
  HeadlessMachine byDir;
  // By now the home folder holds a hooked configuration, but --dir goes first, and the numbers
  // start at 1 again because only the files of the chosen setup count.
  ASSERT_EQ(RunInstall(byDir, Options(KestroPath, (dir.path() / "elsewhere").string())), 0);
  EXPECT_EQ(ReadFile("elsewhere/golded.cfg"), "USERNAME B\n" + GoldedBlocks({}, "\n"));
}

TEST_F(InstallRun, NoConfigurationFound) {
  // A goldkeys.cfg alone does not make a configuration, and the entry line in it must not be
  // mistaken for one.
  WriteFile("goldkeys.cfg", "EXTERNUTIL 1 A\r\n");
  EXPECT_EQ(Install(), 1);
  const std::string err = Plain(machine.stderrBytes);
  EXPECT_NE(err.find("  ─── ERROR "), std::string::npos) << err;
  EXPECT_NE(err.find("GoldED+'s configuration was not found. It was looked for in:"), std::string::npos) << err;
  EXPECT_NE(err.find((dir.path() / "golded.cfg").string()), std::string::npos) << err;
#ifndef _WIN32
  EXPECT_NE(err.find(".golded"), std::string::npos) << err;
#endif
  EXPECT_NE(err.find("--dir"), std::string::npos) << err;
  EXPECT_EQ(machine.stdoutBytes, "");
  // The configuration is looked for before the screen is set up, so this error appears in the
  // terminal as it was.
  EXPECT_EQ(machine.setTextModeCalls, 0);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), "EXTERNUTIL 1 A\r\n");
  EXPECT_EQ(RegularFiles(), 1u);
}

// With either search coming up empty the run ends with 1 and writes to neither file, even though
// the other one had room.
TEST_F(InstallRun, NoneFreeReportsAfterTheScreen) {
  std::string allKeys, allUtils;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key)) allKeys += key + " READquotemsg\r\n";
  for (int i = 1; i <= 24; ++i) allUtils += "EXTERNUTIL " + std::to_string(i) + " X\r\n";
  struct Case { const char* what; std::string golded, keys, top, message, bottom; };
  // The rules above and below the message have the same length: "─── ERROR NOT BEHOLDED " is 23
  // columns, so 6 more make the 29 of the first case and 29 more the 52 of the second.
  const Case cases[] = {
      {"no free key", Golded, allKeys, "  ─── ERROR NOT BEHOLDED " + H(6), "    No free key was found !!!", "  " + H(29)},
      {"ExternUtil 1 to 24 taken", allUtils, Keys, "  ─── ERROR NOT BEHOLDED " + H(29),
       "    No free ExternUtil number was found !!!", "  " + H(52)},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine m;
    // The key is there to be left over: ScriptDone() stays false if the run ended without waiting
    // for it.
    m.Key('x');
    EXPECT_EQ(InstallOn(m), 1) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    EXPECT_FALSE(m.ScriptDone()) << c.what << ": no key is waited for";
    EXPECT_TRUE(m.restored) << c.what;
    EXPECT_EQ(Plain(m.stderrBytes),
              "\r\n\r\n" + c.top + "\r\n\r\n" + c.message + "\r\n\r\n" + c.bottom + "\r\n\r\n\r\n")
        << c.what;
    EXPECT_EQ(m.Row(4), std::string(80, ' ')) << c.what << ": the boxes are gone";
    EXPECT_EQ(m.CursorShape(), 1) << c.what;
  }
}

// The number of blocks is held down to the number of free keys, so that no entry is written
// without a key to run it. With F9 alone free, only the first kind, the message, is installed, and
// the run still counts as a success.
TEST_F(InstallRun, OnlySomeKeysFree) {
  std::string keys;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key))
    if (key != "F9") keys += key + " READquotemsg\n";
  WriteConfig("", keys);
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), GoldedBlocks(With({1}), "\n"));
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys + KeyBlocks(With({1}, {"F9"}), "\n"));
  EXPECT_NE(Plain(machine.stdoutBytes).find("Only 1 of the three keys"), std::string::npos);
}

TEST_F(InstallRun, InputOutputErrorsNameTheUsersFile) {
  // nth picks the file when the operation works on a temporary one: the installer writes
  // golded.cfg first, so the first write is golded.cfg's and the second goldkeys.cfg's.
  struct Case {
    const char* what;
    FileOp op;
    std::string file;  // "golded.cfg", "goldkeys.cfg", or "temp" for the file written beside either
    int nth;
    int error;
    int exitCode;
    std::string named;
  };
  const Case cases[] = {
      {"read of the main file", FileOp::Read, "golded.cfg", 1, EIO, 100, "golded.cfg"},
      {"read of the key file", FileOp::Read, "goldkeys.cfg", 1, EIO, 100, "goldkeys.cfg"},
      {"write of the main file", FileOp::Write, "temp", 1, ENOSPC, 101, "golded.cfg"},
      {"write of the key file", FileOp::Write, "temp", 2, ENOSPC, 101, "goldkeys.cfg"},
      {"sync of the key file", FileOp::Flush, "temp", 2, EIO, 101, "goldkeys.cfg"},
      {"rename over the key file", FileOp::Rename, "temp", 2, EACCES, 5, "goldkeys.cfg"},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(Golded, Keys);
    HeadlessMachine m;
    // Counted by the hook across the whole run, and new for each case.
    int seen = 0;
    m.Files().inject = [&](FileOp op, const std::string& path) {
      const bool temp = path.find(".kestro-") != std::string::npos;
      // For "temp" a rename matches whatever path is reported with it, because that need not be
      // the temporary name.
      const bool match = c.file == "temp" ? temp || op == FileOp::Rename
                                          : std::filesystem::path(path).filename() == c.file;
      // The order of the && matters: seen goes up only for the right operation on the right file,
      // so exactly the nth such call fails and the later ones, among them those that undo the
      // first file, go through.
      return op == c.op && match && ++seen == c.nth ? c.error : 0;
    };
    m.Key('x');
    EXPECT_EQ(InstallOn(m), c.exitCode) << c.what;
    // What was written before the failure is taken back.
    EXPECT_EQ(ReadFile("golded.cfg"), Golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), Keys) << c.what;
    EXPECT_EQ(RegularFiles(), 2u) << c.what << ": no temporary file is left";
    EXPECT_FALSE(m.ScriptDone()) << c.what << ": the run ends at once";
    const std::string report = Plain(m.stderrBytes);
    EXPECT_NE(report.find("  ─── ERROR " + H(42)), std::string::npos) << c.what << report;
    // The report has to name the file the user knows, with its full path, and not the temporary
    // one beside it on which the operation failed.
    const std::string named = (caseDir.path() / c.named).string();
    EXPECT_NE(report.find("    Input/output error " + std::to_string(c.exitCode) + " "), std::string::npos) << c.what;
    EXPECT_NE(report.find(named), std::string::npos) << c.what << ": " << report;
    EXPECT_EQ(report.find(".kestro-"), std::string::npos) << c.what << ": " << report;
    EXPECT_EQ(m.CursorShape(), 1) << c.what;
  }
}

TEST_F(InstallRun, AnExtendedKeyIsOneStroke) {
  WriteConfig("", "");
  // The run waits for a key twice. If the extended key counted as more than one stroke, it would
  // satisfy both waits and 'y' would be left over; the test expects just 'x' to remain.
  machine.Extended(0x3B).Key('y').Key('x');
  ASSERT_EQ(Install(), 0);
  uint8_t key = 0;
  ASSERT_TRUE(machine.PollKey(key));
  EXPECT_EQ(key, 'x');
}

// Fixtures in the shape of GoldED+'s Linux sample files: LF line ends, tabs in key lines.
const std::string GoldedLf =
    "# GoldED+ configuration\nusername Sysop Example\naddress 2:5020/1.1\nexternutil 1 /usr/bin/less @file\n"
    "importbegin  \"==== SOF ====\"\n";
const std::string KeysLf = "; GoldED keyboard configuration\nBackSpace\tEditDelLeft\n^H\t\tEditDelLeft\n@F1\t\tREADquotemsg\n";

// A removal has to undo more than the blocks. The cases cover the places where an install depends
// on how the file ends: an open last line, a lone CR and a final Ctrl-Z. Each must come back byte
// for byte.
TEST_F(InstallRun, RemoveAfterInstallLeavesBothFilesAsTheyWere) {
  struct Case { const char* what; std::string golded, keys; };
  const Case cases[] = {
      {"LF files", GoldedLf, KeysLf},
      {"CR LF files", Golded, Keys},
      {"empty files", "", ""},
      {"last lines without a line end", "username x\nexternutil 1 y", "@F1 x"},
      {"ending in an empty line", "a\r\n\r\n", "\n\n"},
      {"text after a Ctrl-Z", "a\r\n\x1A\r\nb\r\n", "@F1 X\r\n\x1A\r\n"},
      {"a final Ctrl-Z", "a\r\nb\r\n\x1A", "@F1 X\r\n\x1A"},
      {"a final lone CR", "a\nb\r", "@F1 X\r"},
      {"lone CRs only", "a\rb\r", "@F1 X\r\x1A"},
      {"an unended last line and a Ctrl-Z", "a\r\nb\x1A", "@F1 X\x1A\x1A"},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine install;
    ASSERT_EQ(InstallOn(install), 0) << c.what;
    // Makes sure that the install changed the file; without that, a removal that does nothing
    // would pass the checks below.
    ASSERT_NE(ReadFile("golded.cfg"), c.golded) << c.what;
    HeadlessMachine remove;
    remove.Key('x');
    ASSERT_EQ(RemoveOn(remove), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    EXPECT_EQ(RegularFiles(), 2u) << c.what << ": no temporary file is left";
    EXPECT_NE(Plain(remove.stdoutBytes).find("Removed from golded.cfg: \"EXTERNUTIL"), std::string::npos)
        << c.what << "\n" << remove.stdoutBytes;
  }
}

TEST_F(InstallRun, RemoveTakesOutOnlyWhatItWrote) {
  WriteConfig(GoldedLf, KeysLf);
  ASSERT_EQ(Install(), 0);
  // The sysop adds switches to the entry, lines after it, and a key of their own that
  // runs the same number.
  std::string golded = ReadFile("golded.cfg");
  // "@path @file" is 11 characters long, and its first occurrence is in the message entry. A
  // switch added behind it must not keep the entry from being recognised and removed.
  golded.replace(golded.find("@path @file"), 11, "@path @file /NS");
  // This line runs the same program but stands without the installer's comment lines, so it counts
  // as the user's own. The removal reports it and leaves it in place.
  WriteFile("golded.cfg", golded + "editor vi\nEXTERNUTIL 9 /usr/local/bin/kestro @path @file /S\n");
  // ^F5 runs number 2 like the installer's @F2 does, but it is not part of a block, so it has to
  // survive although its utility is gone.
  WriteFile("goldkeys.cfg", ReadFile("goldkeys.cfg") + "@F9\tREADmsgreply\n^F5 ExternUtil02\n");
  ::chmod("golded.cfg", 0640);

  HeadlessMachine m;
  bool checked = false;
  m.Then([&] {
    checked = true;
    // The longer title has 29 characters, so its box starts at (74 - 29) / 2 = 22 and the text
    // three columns further, at 25.
    EXPECT_EQ(m.Text(2, 25, 29), "Uninstallation of Kestro v2.2") << m.Screen();
    EXPECT_NE(m.Text(7, 0, 80).find("Searching Kestro en el golded.cfg...  Found: EXTERNUTIL 2, 3, 4"), std::string::npos)
        << m.Screen();
    EXPECT_NE(m.Text(12, 0, 80).find("Searching its keys en el goldkeys.cfg...  Found: ALT-F2, ALT-F3, ALT-F4"), std::string::npos) << m.Screen();
    EXPECT_NE(m.Text(17, 0, 80).find("Actualizating golded.cfg and goldkeys.cfg...  OK"), std::string::npos);
  });
  m.Key('x');
  ASSERT_EQ(RemoveOn(m), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ReadFile("golded.cfg"), GoldedLf + "editor vi\nEXTERNUTIL 9 /usr/local/bin/kestro @path @file /S\n");
  EXPECT_EQ(ReadFile("goldkeys.cfg"), KeysLf + "@F9\tREADmsgreply\n^F5 ExternUtil02\n");
#ifndef _WIN32  // a Windows file takes its folder's rights: there are no bits to keep
  struct stat st {};
  // The file is replaced by a renamed temporary one, which would bring its own permission bits.
  // The 0640 set above has to be carried over to it.
  ASSERT_EQ(::stat("golded.cfg", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
  const std::string out = Plain(m.stdoutBytes);
  EXPECT_NE(out.find("Removed from goldkeys.cfg: the key ALT-F2 (@F2) that ran it,"), std::string::npos) << out;
  EXPECT_NE(out.find("The line \"EXTERNUTIL 9\" of golded.cfg runs /usr/local/bin/kestro but kestro-install did not "
                     "write it that way: it stays."),
            std::string::npos)
      << out;
}

// Number 2 runs another kestro, so the key bound to it isn't the installer's either and both lines
// stay. Finding nothing is no error: the exit code is 0.
TEST_F(InstallRun, RemoveWithNothingToRemove) {
  const std::string golded = GoldedLf + "EXTERNUTIL 2 /opt/other/kestro @path @file\n";
  WriteConfig(golded, KeysLf + "@F2 ExternUtil02\n");
  bool checked = false;
  machine.Then([&] {
    checked = true;
    EXPECT_NE(machine.Text(7, 0, 80).find("Searching Kestro en el golded.cfg...  Not found"), std::string::npos)
        << machine.Screen();
    EXPECT_NE(machine.Text(17, 0, 80).find("Nothing to remove: no file was changed"), std::string::npos);
  });
  machine.Key('x');
  ASSERT_EQ(RemoveOn(machine), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ReadFile("golded.cfg"), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), KeysLf + "@F2 ExternUtil02\n");
  EXPECT_NE(Plain(machine.stdoutBytes).find("Kestro was not hooked"), std::string::npos) << machine.stdoutBytes;
}

// The hook fails every matching call, not just the nth, so the first file worked on already stops
// the run. The report names goldkeys.cfg: a removal begins with the key file, where an install
// begins with golded.cfg.
TEST_F(InstallRun, AFailedRemoveLeavesTheOldFilesWhole) {
  for (FileOp op : {FileOp::Write, FileOp::Flush, FileOp::Rename}) {
    TempDir caseDir;
    WriteConfig(GoldedLf, KeysLf);
    HeadlessMachine install;
    ASSERT_EQ(InstallOn(install), 0);
    const std::string golded = ReadFile("golded.cfg"), keys = ReadFile("goldkeys.cfg");
    HeadlessMachine m;
    m.Files().inject = [op](FileOp o, const std::string& path) {
      const bool temporary = path.find(".kestro-") != std::string::npos;
      // Writes and flushes fail only on the temporary file, while a rename fails whatever its path
      // is. In each case the old file is still whole, since it is only ever replaced by the
      // rename.
      return o == op && (temporary || o == FileOp::Rename) ? EIO : 0;
    };
    m.Key('x');
    EXPECT_NE(RemoveOn(m), 0) << FileOpName(op);
    EXPECT_EQ(ReadFile("golded.cfg"), golded) << FileOpName(op);
    EXPECT_EQ(ReadFile("goldkeys.cfg"), keys) << FileOpName(op);
    EXPECT_EQ(RegularFiles(), 2u) << FileOpName(op) << ": no temporary file is left";
    const std::string report = Plain(m.stderrBytes);
    EXPECT_NE(report.find("Input/output error"), std::string::npos) << report;
    EXPECT_NE(report.find((caseDir.path() / "goldkeys.cfg").string()), std::string::npos) << report;
  }
}

TEST_F(InstallRun, TheSampleConfigurationRoundTrips) {
  // GoldED+'s own Linux sample files, when this machine has them (beside the checkout,
  // or beside the folder of worktrees), with their home folder moved into the test's.
  const std::filesystem::path source(KESTRO_SOURCE_DIR);
  std::filesystem::path samples = source / ".." / "shared" / "samples";
  if (!std::filesystem::exists(samples / "goldedplus-golded.conf")) samples = source / ".." / ".." / "shared" / "samples";
  if (!std::filesystem::exists(samples / "goldedplus-golded.conf")) GTEST_SKIP() << "no sample configuration here";
  std::string golded = ReadFile(samples / "goldedplus-golded.conf");
  const std::string keys = ReadFile(samples / "goldedplus-goldkeys.cfg");
  const std::string home = dir.path().string();
  // 23 is the length of "/home/username/fido/etc". The loop ends when no occurrence is left, which
  // relies on the test's folder not containing that text itself.
  for (size_t at; (at = golded.find("/home/username/fido/etc")) != std::string::npos;) golded.replace(at, 23, home);
#ifdef _WIN32
  const std::string name = "golded.cfg";  // golded.conf is GoldED+'s name on POSIX only
#else
  const std::string name = "golded.conf";
#endif
  WriteFile(name, golded);
  WriteFile("goldkeys.cfg", keys);
  // The sample includes these two files. Empty ones are enough for the reader to find, and they
  // take no numbers.
  WriteFile("twit", "");          // its INCLUDE files
  WriteFile("gecolor.conf", "");
  ASSERT_EQ(Install(), 0) << machine.stderrBytes;
  const std::string installed = ReadFile(name);
  // What was in the file must still be its beginning, unchanged, with the new blocks only after
  // it.
  EXPECT_EQ(installed.substr(0, golded.size()), golded);
  // The sample names a tagline file of its own, so the entry has its path in place of "@path". It
  // is expected without quotes, which holds as long as the test folder's path needs none.
  EXPECT_NE(installed.find("\nEXTERNUTIL 1 -KeepCtrl /usr/local/bin/kestro " + home + "/taglines @file\n"), std::string::npos)
      << installed.substr(golded.size());
  HeadlessMachine again;
  ASSERT_EQ(InstallOn(again), 0);
  EXPECT_EQ(ReadFile(name), installed) << "the second run changes nothing";
  HeadlessMachine remove;
  ASSERT_EQ(RemoveOn(remove), 0);
  EXPECT_EQ(ReadFile(name), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys);
}

// Each option may be given once, --help and --version only on their own, and --dir needs a value
// that is not empty. On bad arguments dir comes back empty even if a folder was read before the
// mistake, as with "--dir /a --dir /b".
TEST(InstallArguments, HelpVersionRemoveDirAndTheRest) {
  struct Case { std::vector<std::string_view> args; InstallAction action; std::string dir; };
  const Case cases[] = {
      {{}, InstallAction::Install, ""},
      {{"--help"}, InstallAction::Help, ""},
      {{"-h"}, InstallAction::Help, ""},
      {{"--version"}, InstallAction::Version, ""},
      {{"-V"}, InstallAction::Version, ""},
      {{"--remove"}, InstallAction::Remove, ""},
      {{"--dir", "/etc/ftn"}, InstallAction::Install, "/etc/ftn"},
      {{"--dir=/etc/ftn"}, InstallAction::Install, "/etc/ftn"},
      {{"--remove", "--dir", "/etc/ftn"}, InstallAction::Remove, "/etc/ftn"},
      {{"--dir", "/a", "--remove"}, InstallAction::Remove, "/a"},
      {{"--dir"}, InstallAction::BadArguments, ""},
      {{"--dir", ""}, InstallAction::BadArguments, ""},
      {{"--dir", "/a", "--dir", "/b"}, InstallAction::BadArguments, ""},
      {{"--remove", "--remove"}, InstallAction::BadArguments, ""},
      {{"--remove", "--help"}, InstallAction::BadArguments, ""},
      {{"-v"}, InstallAction::BadArguments, ""},
      {{"/?"}, InstallAction::BadArguments, ""},
      {{"golded.cfg"}, InstallAction::BadArguments, ""},
  };
  for (const Case& c : cases) {
    const InstallArguments parsed = ParseInstallArguments(c.args);
    EXPECT_EQ(parsed.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.dir, c.dir) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(InstallVersionLine(), "kestro-install 2.2\n");
  EXPECT_EQ(InstallUsage().rfind("Use: kestro-install [--remove] [--dir DIR]\n", 0), 0u);
}

TEST(NotesLines, WrapInsideTheFrame) {
  // The path is 1 + 150 + 7 = 158 characters, more than twice the width of the box, so it can't be
  // kept whole and has to be split across lines.
  const std::string longPath = "/" + std::string(150, 'p') + "/kestro";
  const std::vector<std::vector<std::string>> cases = {
      {"short"},
      {"The file " + longPath + " is run by the line \"EXTERNUTIL 24\" en el golded.conf.", "Second paragraph."},
  };
  for (const auto& paragraphs : cases) {
    const std::vector<std::string> lines = NotesLines(paragraphs);
    std::string inside;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      // The lines are in CP437, where a frame character is a single byte, so size() is the width
      // in columns.
      EXPECT_EQ(line.size(), 72u) << line;
      // The first and last lines are the frame and hold no words of the notes, so only their width
      // is checked.
      if (k == 0 || k + 1 == lines.size()) continue;
      EXPECT_EQ(line.substr(0, 2), " \xB3") << line;
      EXPECT_EQ(line.substr(68, 4), "  \xB3 ") << "two blanks before the right frame: " << line;
      inside += line.substr(2, 68);
    }
    // Every word is shown, in order; the long path split only where a line ends.
    std::string joined;
    // Wrapping turns some blanks into line ends and adds others as padding, so blanks are dropped
    // on both sides. If the rest is equal, no character was lost, doubled or moved.
    for (char ch : inside)
      if (ch != ' ') joined += ch;
    std::string words;
    for (const std::string& p : paragraphs)
      for (char ch : p)
        if (ch != ' ') words += ch;
    EXPECT_EQ(joined, words);
    EXPECT_EQ(lines.size(), paragraphs.size() == 1 ? 5u : 11u) << ::testing::PrintToString(lines);
  }
}

}  // namespace
}  // namespace kestro::test
