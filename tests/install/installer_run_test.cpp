// Whole runs of the installer on the headless machine: screens, files, exit codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "install/installer.h"
#include "platform/cp437.h"
#include "support/run_fixture.h"

namespace kestro {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr const char* KestroPath = "/usr/local/bin/kestro";

std::string Repeat(int n, std::string_view s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// Console text as the program writes it: CP437 bytes, controls as they are.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? lead : lead & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp < 0x20 ? static_cast<char>(cp) : static_cast<char>(UnicodeToCp437(cp));
    i += n;
  }
  return out;
}
std::string Sh(int n) { return Repeat(n, "▒"); }
std::string H(int n) { return Repeat(n, "─"); }

// The three rows of a message box whose frame starts at column x, on the shaded screen.
std::vector<std::string> BoxRows(int x, const std::string& text) {
  const int width = static_cast<int>(text.size()) + 6;
  const int right = 80 - x - width;
  return {Sh(x) + " ┌" + H(width - 4) + "┐ " + Sh(right), Sh(x) + " │ " + text + " │ " + Sh(right),
          Sh(x) + " └" + H(width - 4) + "┘ " + Sh(right)};
}

struct Span { int from, to; uint8_t attr; };
std::vector<uint8_t> AttrRow(std::vector<Span> spans, uint8_t base = 0x1F) {
  std::vector<uint8_t> row(80, base);
  for (const Span& s : spans)
    for (int c = s.from; c <= s.to; ++c) row[static_cast<size_t>(c)] = s.attr;
  return row;
}

const std::string Title = "Installation of Kestro v2.2";

void ExpectTitleBox(const HeadlessMachine& m) {
  const std::vector<std::string> box = BoxRows(23, Title);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m.Row(1 + r), box[static_cast<size_t>(r)]) << "row " << 1 + r;
  EXPECT_EQ(m.Attrs(1, 0, 80), AttrRow({}));
  EXPECT_EQ(m.Attrs(2, 0, 80), AttrRow({{26, 52, 0x1E}, {56, 57, 0x17}}));
  EXPECT_EQ(m.Attrs(3, 0, 80), AttrRow({{56, 57, 0x17}}));
  EXPECT_EQ(m.Attrs(4, 0, 80), AttrRow({{25, 57, 0x17}}));
}

class InstallRun : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessMachine machine;

  void WriteConfig(const std::string& golded, const std::string& keys) {
    WriteFile("golded.cfg", golded);
    WriteFile("goldkeys.cfg", keys);
  }
  int Install(const std::string& path = KestroPath) { return RunInstall(machine, path); }
};

const std::string Golded = "username Ivan Durak\r\naddress 2:5020/9999.99\r\nEXTERNUTIL 1 NOTEPAD.EXE @file\r\n";
const std::string Keys = "; GoldED keyboard configuration\r\n@F1\tREADquotemsg\r\n^BackSpace\tEditDelLeft\r\n";

TEST_F(InstallRun, ProgressScreenBeforeTheKey) {
  WriteConfig(Golded, Keys);
  bool checked = false;
  machine.Then([&] {
    checked = true;
    const HeadlessMachine& m = machine;
    EXPECT_EQ(m.Row(0), Sh(80));
    ExpectTitleBox(m);
    EXPECT_EQ(m.Row(5), Sh(80));
    struct Box { int row, x; std::string text; };
    const Box boxes[] = {
        {6, 15, "Searching first ExternUtil free...  Found: 2"},
        {11, 13, "Searching first Key free... Found: ALT-F2 (@F2)"},
        {16, 13, "Actualizating GOLDED.CFG and GOLDKEYS.CFG...  OK"},
        {21, 23, "Press any key to continue..."},
    };
    for (const Box& b : boxes) {
      const std::vector<std::string> rows = BoxRows(b.x, b.text);
      for (int r = 0; r < 3; ++r) EXPECT_EQ(m.Row(b.row + r), rows[static_cast<size_t>(r)]) << "row " << b.row + r;
      EXPECT_EQ(m.Row(b.row + 3), Sh(80)) << "row " << b.row + 3;
    }
    // Texts, frames and shadows of the replaced box and of the blinking one.
    EXPECT_EQ(m.Attrs(7, 0, 80), AttrRow({{65, 66, 0x17}}));
    EXPECT_EQ(m.Attrs(9, 0, 80), AttrRow({{17, 66, 0x17}}));
    EXPECT_EQ(m.Attrs(12, 0, 80), AttrRow({{66, 67, 0x17}}));
    EXPECT_EQ(m.Attrs(22, 0, 80), AttrRow({{26, 53, 0x9B}, {57, 58, 0x17}}));
    EXPECT_EQ(m.Attrs(23, 0, 80), AttrRow({{57, 58, 0x17}}));
    EXPECT_EQ(m.Attrs(24, 0, 80), AttrRow({{25, 58, 0x17}}));
    EXPECT_EQ(m.cursorShape, 0);
    // Both files already hold their lines when the key is asked for.
    EXPECT_NE(ReadFile("golded.cfg"), Golded);
    EXPECT_NE(ReadFile("goldkeys.cfg"), Keys);
  });
  machine.Key(' ');
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(machine.setTextModeCalls, 1);
  EXPECT_EQ(machine.stdoutBytes, "");
}

TEST_F(InstallRun, NotesScreenAtTheEnd) {
  WriteConfig(Golded, Keys);
  machine.Key('x');
  ASSERT_EQ(Install(), 0);
  const HeadlessMachine& m = machine;
  EXPECT_EQ(m.Row(0), Sh(80));
  ExpectTitleBox(m);
  for (int r : {5, 6, 16, 17, 18, 19, 20, 21, 22, 23}) EXPECT_EQ(m.Row(r), Sh(80)) << "row " << r;
  const std::string blank = " │" + std::string(68, ' ') + "│ ";
  const std::string notes[] = {
      " ┌─ NOTES " + H(60) + "┐ ",
      blank,
      " │  The file Kestro.EXE must be in this same directory. If else, you  │ ",
      " │      shall modify the file GOLDED.CFG by writting the right path.  │ ",
      blank,
      " │  You may also add all the parameters you want by editing the line  │ ",
      " │      \"EXTERNUTIL 2\" en el GOLDED.CFG" + std::string(30, ' ') + " │ ",
      blank,
      " └" + H(68) + "┘ ",
  };
  for (int k = 0; k < 9; ++k) EXPECT_EQ(m.Row(7 + k), Sh(4) + notes[k] + Sh(4)) << "row " << 7 + k;
  EXPECT_EQ(m.Row(24), std::string(80, ' '));

  EXPECT_EQ(m.Attrs(7, 0, 80), AttrRow({{8, 12, 0x1A}}));
  for (int r = 8; r <= 15; ++r) EXPECT_EQ(m.Attrs(r, 0, 80), AttrRow({{76, 77, 0x17}})) << "row " << r;
  EXPECT_EQ(m.Attrs(16, 0, 80), AttrRow({{6, 77, 0x17}}));
  EXPECT_EQ(m.Attrs(23, 0, 80), AttrRow({}));
  EXPECT_EQ(m.Attrs(24, 0, 80), AttrRow({}, 0x07));
  EXPECT_EQ(m.cursorRow, 23);
  EXPECT_EQ(m.cursorColumn, 0);
  EXPECT_EQ(m.cursorShape, 1);
}

TEST_F(InstallRun, AppendsTheEntryAndTheBindingByteForByte) {
  WriteConfig(Golded, Keys);
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), Golded +
                                        "\r\n"
                                        "; Call for the Tagline thief \"Kestro\".\r\n"
                                        ";\r\n"
                                        "EXTERNUTIL 2 /usr/local/bin/kestro @path @file\r\n");
  EXPECT_EQ(ReadFile("goldkeys.cfg"), Keys +
                                          "\r\n"
                                          "; ALT-F2 : Run Kestro on actual message\r\n"
                                          ";\r\n"
                                          "@F2 ExternUtil02\r\n");
}

TEST_F(InstallRun, ASecondRunAppendsTheNextNumberAndKey) {
  WriteConfig("", "");
#ifdef _WIN32
  const std::string program = "C:\\Fido Tools\\kestro.exe", word = "\"\"C:\\Fido Tools\\kestro.exe\" @path @file\"";
#else
  const std::string program = "/opt/fido tools/kestro", word = "'/opt/fido tools/kestro' @path @file";
#endif
  ASSERT_EQ(Install(program), 0);
  HeadlessMachine second;
  ASSERT_EQ(RunInstall(second, program), 0);
  EXPECT_EQ(ReadFile("golded.cfg"),
            "\r\n; Call for the Tagline thief \"Kestro\".\r\n;\r\nEXTERNUTIL 1 " + word + "\r\n"
            "\r\n; Call for the Tagline thief \"Kestro\".\r\n;\r\nEXTERNUTIL 2 " + word + "\r\n");
  EXPECT_EQ(ReadFile("goldkeys.cfg"),
            "\r\n; ALT-F1 : Run Kestro on actual message\r\n;\r\n@F1 ExternUtil01\r\n"
            "\r\n; ALT-F2 : Run Kestro on actual message\r\n;\r\n@F2 ExternUtil02\r\n");
  EXPECT_NE(second.Row(13).find("\"EXTERNUTIL 2\" en el GOLDED.CFG"), std::string::npos);
}

TEST_F(InstallRun, EndOfFileMarksAndUnendedLastLines) {
  struct Case { const char* what; std::string before, after; };
  const std::string entry = "\r\n; Call for the Tagline thief \"Kestro\".\r\n;\r\nEXTERNUTIL 1 /usr/local/bin/kestro @path @file\r\n";
  const Case cases[] = {
      {"Ctrl-Z at the end", "address 2:5020/9999.99\r\n\x1A", "address 2:5020/9999.99\r\n" + entry},
      {"Ctrl-Z and junk after it", "a\r\n\x1A\x1A\x1A\r\n", "a\r\n" + entry},
      {"LF line ends kept", "a\nb\n", "a\nb\n" + entry},
      {"last line without an end", "a\r\nb", "a\r\nb" + entry},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.before, "@F1 X\r\n\x1A");
    HeadlessMachine m;
    ASSERT_EQ(RunInstall(m, KestroPath), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.after) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), "@F1 X\r\n\r\n; ALT-F2 : Run Kestro on actual message\r\n;\r\n@F2 ExternUtil01\r\n")
        << c.what;
  }
}

TEST_F(InstallRun, FindsGoldedsFilesAsGoldedPlusNamesThem) {
  struct Case { std::vector<std::pair<std::string, std::string>> files; std::string updated, keys; uint16_t number; };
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
    ASSERT_EQ(RunInstall(m, KestroPath), 0) << c.updated;
    for (const auto& [name, content] : c.files) {
      const std::string now = ReadFile(name);
      if (name == c.updated) {
        EXPECT_EQ(now, content + "\r\n; Call for the Tagline thief \"Kestro\".\r\n;\r\nEXTERNUTIL " +
                           std::to_string(c.number) + " /usr/local/bin/kestro @path @file\r\n")
            << name;
      } else if (name == c.keys) {
        EXPECT_EQ(now, content + "\r\n; ALT-F1 : Run Kestro on actual message\r\n;\r\n@F1 ExternUtil" +
                           TwoDigits(c.number) + "\r\n")
            << name;
      } else {
        EXPECT_EQ(now, content) << name << " must stay as it was";
      }
    }
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, c.files.size()) << "no file is created";
  }
}

TEST_F(InstallRun, NotInGoldedsDirectory) {
  const std::string report =
      "\r\n\r\n"
      "  ─── ERROR ──────────────────────────────────────────\r\n\r\n"
      "    You must run INSTALL.EXE from GoldED's directory\r\n\r\n"
      "  ────────────────────────────────────────────────────\r\n\r\n\r\n";
  struct Case { const char* what; std::vector<std::string> present; };
  const Case cases[] = {
      {"no key file", {"golded.cfg"}},
      {"no main file", {"goldkeys.cfg"}},
      {"neither", {}},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    for (const std::string& name : c.present) WriteFile(name, "EXTERNUTIL 1 A\r\n");
    HeadlessMachine m;
    EXPECT_EQ(RunInstall(m, KestroPath), 0) << c.what;
    EXPECT_EQ(m.stdoutBytes, ToCp437(report)) << c.what;
    EXPECT_EQ(m.setTextModeCalls, 0) << c.what;
    for (const std::string& name : c.present) EXPECT_EQ(ReadFile(name), "EXTERNUTIL 1 A\r\n") << c.what;
  }
}

TEST_F(InstallRun, NoFreeKeyReportOverTheProgressScreen) {
  std::string keys;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key)) keys += key + " ExternUtil01\r\n";
  WriteConfig(Golded, keys);
  machine.Key('x');
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), Golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys);
  EXPECT_FALSE(machine.ScriptDone()) << "no key is waited for";
  const HeadlessMachine& m = machine;
  // Written from the console's cursor, which stood at the top left, over the boxes.
  EXPECT_EQ(Cp437ToUtf8(m.Text(2, 0, 31)), "  ─── ERROR NOT BEHOLDED ──────");
  EXPECT_EQ(Cp437ToUtf8(m.Text(4, 0, 29)), "    No free key was found !!!");
  EXPECT_EQ(Cp437ToUtf8(m.Text(6, 0, 31)), "  ─────────────────────────────");
  EXPECT_EQ(m.Text(7, 18, 44), "Searching first ExternUtil free...  Found: 2");
  EXPECT_EQ(m.Text(12, 26, 27), "Searching first Key free...");
  EXPECT_EQ(m.Attrs(2, 0, 80), AttrRow({{26, 52, 0x1E}, {56, 57, 0x17}})) << "the cells keep their attributes";
  EXPECT_EQ(m.Row(16), Sh(80)) << "nothing after the key search is drawn";
  EXPECT_EQ(m.cursorRow, 9);
  EXPECT_EQ(m.cursorColumn, 0);
  EXPECT_EQ(m.cursorShape, 1);
}

TEST_F(InstallRun, InputOutputErrorsAfterTheChecks) {
  struct Case {
    const char* what;
    FileOp op;
    std::string file;
    int nth;  // which such operation on that file fails
    int error;
    int exitCode;
    bool goldedChanged, keysChanged;
  };
  const Case cases[] = {
      {"read of the main file", FileOp::Read, "golded.cfg", 1, EIO, 100, false, false},
      {"second pass over the main file", FileOp::Read, "golded.cfg", 2, EIO, 100, false, false},
      {"reopen of the key file", FileOp::Open, "goldkeys.cfg", 2, EACCES, 5, false, false},
      {"append open of the main file", FileOp::Open, "golded.cfg", 4, EACCES, 5, false, false},
      {"write of the main file", FileOp::Write, "golded.cfg", 1, ENOSPC, 101, false, false},
      {"write of the key file", FileOp::Write, "goldkeys.cfg", 1, ENOSPC, 101, true, false},
      {"close of the key file before appending", FileOp::Close, "goldkeys.cfg", 3, EIO, 103, false, false},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(Golded, Keys);
    HeadlessMachine m;
    int seen = 0;
    m.files.inject = [&](FileOp op, const std::string& path) {
      return op == c.op && path == c.file && ++seen == c.nth ? c.error : 0;
    };
    m.Key('x');
    EXPECT_EQ(RunInstall(m, KestroPath), c.exitCode) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg") != Golded, c.goldedChanged) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg") != Keys, c.keysChanged) << c.what;
    EXPECT_FALSE(m.ScriptDone()) << c.what << ": the run ends at once";
    EXPECT_EQ(Cp437ToUtf8(m.Text(2, 0, 54)), "  ─── ERROR " + H(42)) << c.what;
    EXPECT_EQ(m.Text(4, 0, 23), "    Input/output error ") << c.what;
    EXPECT_NE(m.Text(4, 0, 80).find(c.file), std::string::npos) << c.what;
    EXPECT_EQ(m.cursorShape, 1) << c.what;
  }
}

TEST_F(InstallRun, AnExtendedKeyIsOneStroke) {
  WriteConfig("", "");
  machine.Extended(0x3B).Key('x');
  ASSERT_EQ(Install(), 0);
  uint8_t key = 0;
  ASSERT_TRUE(machine.PollKey(key));
  EXPECT_EQ(key, 'x');
}

TEST(NotesLines, EntryLineKeepsTheFrameInLine) {
  struct Case { uint16_t number; int blanks; };
  const Case cases[] = {{7, 30}, {12, 29}, {100, 28}, {1000, 27}, {65535, 26}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines = NotesLines(c.number);
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 72u) << c.number;
    EXPECT_EQ(Cp437ToUtf8(lines[6]), " │      \"EXTERNUTIL " + std::to_string(c.number) + "\" en el GOLDED.CFG" +
                                         std::string(static_cast<size_t>(c.blanks), ' ') + " │ ");
  }
}

}  // namespace
}  // namespace kestro
