// Whole runs of the installer on the headless machine: screens, files, exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "install/installer.h"
#include "platform/cp437.h"
#include "support/run_fixture.h"

namespace kestro::test {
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
// A line of the notes box: its text between the frames, padded.
std::string Framed(std::string inner) {
  inner.resize(68, ' ');
  return " │" + inner + "│ ";
}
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
const std::string RemovalTitle = "Uninstallation of Kestro v2.2";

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
        {16, 13, "Actualizating golded.cfg and goldkeys.cfg...  OK"},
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
  for (int r : {5, 6}) EXPECT_EQ(m.Row(r), Sh(80)) << "row " << r;
  const std::string notes[] = {
      " ┌─ NOTES " + H(60) + "┐ ",
      Framed(""),
      Framed("  The file /usr/local/bin/kestro is run by the line \"EXTERNUTIL 2\""),
      Framed("      en el golded.cfg and by the key ALT-F2 (@F2) en el"),
      Framed("      goldkeys.cfg. If you move it, you shall modify that line by"),
      Framed("      writting the right path."),
      Framed(""),
      Framed("  You may also add all the parameters you want by editing the line"),
      Framed("      \"EXTERNUTIL 2\" en el golded.cfg: write them after @path"),
      Framed("      @file, as /NS."),
      Framed(""),
      Framed("  Messages that are neither UTF-8 nor CP437 need /CS:name on that"),
      Framed("      line, as in /CS:CP866."),
      Framed(""),
      " └" + H(68) + "┘ ",
  };
  for (int k = 0; k < 15; ++k) EXPECT_EQ(m.Row(7 + k), Sh(4) + notes[k] + Sh(4)) << "row " << 7 + k;
  for (int r : {23}) EXPECT_EQ(m.Row(r), Sh(80)) << "row " << r;
  EXPECT_EQ(m.Row(24), std::string(80, ' '));

  EXPECT_EQ(m.Attrs(7, 0, 80), AttrRow({{8, 12, 0x1A}}));
  for (int r = 8; r <= 21; ++r) EXPECT_EQ(m.Attrs(r, 0, 80), AttrRow({{76, 77, 0x17}})) << "row " << r;
  EXPECT_EQ(m.Attrs(22, 0, 80), AttrRow({{6, 77, 0x17}}));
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

TEST_F(InstallRun, TheEntryNamesGoldedsLocalCharacterSet) {
  const std::string golded = Golded + "XLATLOCALSET KOI8-R\r\n";
  WriteConfig(golded, Keys);
  machine.Key('x');
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), golded +
                                        "\r\n"
                                        "; Call for the Tagline thief \"Kestro\".\r\n"
                                        ";\r\n"
                                        "EXTERNUTIL 2 /usr/local/bin/kestro @path @file /CS:KOI8-R\r\n");
  bool noted = false;
  for (int r = 8; r <= 22; ++r) noted = noted || machine.Row(r).find("as XLATLOCALSET says") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST_F(InstallRun, AlreadyHookedChangesNothing) {
  struct Case { const char* what; std::string golded, keys, utilBox, keyBox; };
  const std::string ours = "EXTERNUTIL 3 /usr/local/bin/kestro @path @file\n";
  const Case cases[] = {
      {"entry and key", "a\n" + ours, "@F1 X\n@F4 ExternUtil03\n", "Kestro is already EXTERNUTIL 3",
       "Kestro is already on ALT-F4 (@F4)"},
      {"entry without a key", ours, "", "Kestro is already EXTERNUTIL 3", "No key runs EXTERNUTIL 3"},
      {"switches added, tabs and case", "\texternutil\t3  -NoPause /usr/local/bin/kestro @path @file /NS\r\n",
       "\t#f2\texternutil03\r\n", "Kestro is already EXTERNUTIL 3", "Kestro is already on SHIFT-F2 (#F2)"},
#ifdef _WIN32  // cmd's quotes, and the outer pair it takes off
      {"quoted path", "EXTERNUTIL 3 \"/usr/local/bin/kestro\" @path @file\n", "", "Kestro is already EXTERNUTIL 3",
       "No key runs EXTERNUTIL 3"},
      {"outer quotes, other case", "EXTERNUTIL 3 \"\"/USR/local/bin/kestro\" @path @file\"\n", "",
       "Kestro is already EXTERNUTIL 3", "No key runs EXTERNUTIL 3"},
#else
      {"quoted path", "EXTERNUTIL 3 '/usr/local/bin/kestro' @path @file\n", "", "Kestro is already EXTERNUTIL 3",
       "No key runs EXTERNUTIL 3"},
#endif
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine m;
    bool checked = false;
    m.Then([&] {
      checked = true;
      EXPECT_EQ(m.Text(7, 0, 80).find("Searching first ExternUtil free...  " + c.utilBox) != std::string::npos, true)
          << c.what << "\n" << m.Screen();
      EXPECT_NE(m.Text(12, 0, 80).find("Searching first Key free...  " + c.keyBox), std::string::npos) << c.what;
      EXPECT_NE(m.Text(17, 0, 80).find("Nothing to actualizate: no file was changed"), std::string::npos) << c.what;
    });
    m.Key('x');
    EXPECT_EQ(RunInstall(m, KestroPath), 0) << c.what;
    EXPECT_TRUE(checked) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    EXPECT_NE(m.Screen().find("is run by the line \"EXTERNUTIL 3\""), std::string::npos) << c.what << "\n" << m.Screen();
  }
}

TEST_F(InstallRun, AnotherKestroIsNotThisOne) {
  WriteConfig("EXTERNUTIL 1 /opt/old/kestro @path @file\n", "");
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), "EXTERNUTIL 1 /opt/old/kestro @path @file\n\n; Call for the Tagline thief "
                                    "\"Kestro\".\n;\nEXTERNUTIL 2 /usr/local/bin/kestro @path @file\n");
}

TEST_F(InstallRun, ASecondRunFindsItHooked) {
  WriteConfig("", "");
#ifdef _WIN32
  const std::string program = "C:\\Fido Tools\\kestro.exe", word = "\"\"C:\\Fido Tools\\kestro.exe\" @path @file\"";
#else
  const std::string program = "/opt/fido tools/kestro", word = "'/opt/fido tools/kestro' @path @file";
#endif
  ASSERT_EQ(Install(program), 0);
  const std::string golded = ReadFile("golded.cfg"), keys = ReadFile("goldkeys.cfg");
  EXPECT_EQ(golded, "\n; Call for the Tagline thief \"Kestro\".\n;\nEXTERNUTIL 1 " + word + "\n");
  EXPECT_EQ(keys, "\n; ALT-F1 : Run Kestro on actual message\n;\n@F1 ExternUtil01\n");
  HeadlessMachine second;
  ASSERT_EQ(RunInstall(second, program), 0);
  EXPECT_EQ(ReadFile("golded.cfg"), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys);
  EXPECT_NE(second.Screen().find("the key ALT-F1 (@F1)"), std::string::npos) << second.Screen();
}

TEST_F(InstallRun, WritesTheFilesOwnLineEnds) {
  struct Case { const char* what; std::string before; std::string end; };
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
    ASSERT_EQ(RunInstall(m, KestroPath), 0) << c.what;
    const std::string& e = c.end;
    EXPECT_EQ(ReadFile("golded.cfg"), c.before + e + "; Call for the Tagline thief \"Kestro\"." + e + ";" + e +
                                          "EXTERNUTIL 1 /usr/local/bin/kestro @path @file" + e)
        << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"),
              c.before + e + "; ALT-F1 : Run Kestro on actual message" + e + ";" + e + "@F1 ExternUtil01" + e)
        << c.what;
  }
}

TEST_F(InstallRun, EndOfFileMarksAndUnendedLastLines) {
  struct Case { const char* what; std::string before, after; };
  const std::string entry = "\r\n; Call for the Tagline thief \"Kestro\".\r\n;\r\nEXTERNUTIL 1 /usr/local/bin/kestro @path @file\r\n";
  const Case cases[] = {
      {"Ctrl-Z at the end", "address 2:5020/9999.99\r\n\x1A", "address 2:5020/9999.99\r\n" + entry},
      {"text after a Ctrl-Z stays", "a\r\n\x1A\x1A\x1A\r\n", "a\r\n\x1A\x1A\x1A\r\n" + entry},
      {"lines after a Ctrl-Z count", "EXTERNUTIL 1 X\r\n\x1A\r\nEXTERNUTIL 2 Y\r\n", "EXTERNUTIL 1 X\r\n\x1A\r\nEXTERNUTIL 2 Y\r\n" +
       std::string(entry).replace(entry.find(" 1 "), 3, " 3 ")},
      {"last line without an end", "a\r\nb", "a\r\nb" + entry},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.before, "@F1 X\r\n\x1A");
    HeadlessMachine m;
    ASSERT_EQ(RunInstall(m, KestroPath), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.after) << c.what;
    const std::string number = c.after.find("EXTERNUTIL 3") != std::string::npos ? "03" : "01";
    EXPECT_EQ(ReadFile("goldkeys.cfg"), "@F1 X\r\n\r\n; ALT-F2 : Run Kestro on actual message\r\n;\r\n@F2 ExternUtil" + number + "\r\n")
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
      const std::string e = content.empty() ? "\n" : "\r\n";
      if (name == c.updated) {
        EXPECT_EQ(now, content + e + "; Call for the Tagline thief \"Kestro\"." + e + ";" + e + "EXTERNUTIL " +
                           std::to_string(c.number) + " /usr/local/bin/kestro @path @file" + e)
            << name;
      } else if (name == c.keys) {
        EXPECT_EQ(now, content + e + "; ALT-F1 : Run Kestro on actual message" + e + ";" + e + "@F1 ExternUtil" +
                           TwoDigits(c.number) + e)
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
      "\r\n\r\n  ─── ERROR " + H(56) + "\r\n\r\n"
      "    You must run kestro-install from GoldED's directory\r\n"
      "    It looks there for golded.conf or golded.cfg, and goldkeys.cfg\r\n\r\n"
      "  " + H(66) + "\r\n\r\n\r\n";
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
    EXPECT_EQ(RunInstall(m, KestroPath), 1) << c.what;
    EXPECT_EQ(m.stderrBytes, ToCp437(report)) << c.what;
    EXPECT_EQ(m.stdoutBytes, "") << c.what;
    EXPECT_EQ(m.setTextModeCalls, 0) << c.what;
    for (const std::string& name : c.present) EXPECT_EQ(ReadFile(name), "EXTERNUTIL 1 A\r\n") << c.what;
  }
}

TEST_F(InstallRun, NoneFreeReportsStandOnACleanScreen) {
  std::string allKeys, allUtils;
  for (std::string key = "@F1"; !key.empty(); key = NextKeyCandidate(key)) allKeys += key + " ExternUtil01\r\n";
  for (int i = 1; i <= 24; ++i) allUtils += "EXTERNUTIL " + std::to_string(i) + " X\r\n";
  struct Case { const char* what; std::string golded, keys, top, message, bottom; };
  const Case cases[] = {
      {"no free key", Golded, allKeys, "  ─── ERROR NOT BEHOLDED " + H(6), "    No free key was found !!!", "  " + H(29)},
      {"ExternUtil 1 to 24 taken", allUtils, Keys, "  ─── ERROR NOT BEHOLDED " + H(29),
       "    No free ExternUtil number was found !!!", "  " + H(52)},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine m;
    m.Key('x');
    EXPECT_EQ(RunInstall(m, KestroPath), 1) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    EXPECT_FALSE(m.ScriptDone()) << c.what << ": no key is waited for";
    // The progress boxes are gone; the shell's prompt comes under the report.
    for (int r = 0; r < 25; ++r) {
      const std::string row = Cp437ToUtf8(m.Text(r, 0, 80));
      const std::string expected = r == 2 ? c.top : r == 4 ? c.message : r == 6 ? c.bottom : "";
      EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), expected) << c.what << " row " << r;
    }
    EXPECT_EQ(m.Attrs(2, 0, 80), AttrRow({}, 0x07)) << c.what;
    EXPECT_EQ(m.cursorRow, 9) << c.what;
    EXPECT_EQ(m.cursorColumn, 0) << c.what;
    EXPECT_EQ(m.cursorShape, 1) << c.what;
  }
}

TEST_F(InstallRun, InputOutputErrorsAfterTheChecks) {
  struct Case {
    const char* what;
    FileOp op;
    std::string file;
    int nth;  // which such operation on that file fails
    int error;
    int exitCode;
    bool onScreen;  // after the progress screen was drawn
  };
  const Case cases[] = {
      {"read of the main file", FileOp::Read, "golded.cfg", 1, EIO, 100, false},
      {"read of the key file", FileOp::Read, "goldkeys.cfg", 1, EIO, 100, false},
      {"append open of the main file", FileOp::Open, "golded.cfg", 2, EACCES, 5, true},
      {"write of the main file", FileOp::Write, "golded.cfg", 1, ENOSPC, 101, true},
      {"write of the key file", FileOp::Write, "goldkeys.cfg", 1, ENOSPC, 101, true},
      {"sync of the key file", FileOp::Flush, "goldkeys.cfg", 1, EIO, 101, true},
      {"close of the key file after appending", FileOp::Close, "goldkeys.cfg", 2, EIO, 103, true},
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
    // What was appended before the failure is taken back.
    EXPECT_EQ(ReadFile("golded.cfg"), Golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), Keys) << c.what;
    EXPECT_FALSE(m.ScriptDone()) << c.what << ": the run ends at once";
    const std::string report =
        c.onScreen ? Cp437ToUtf8(m.Text(2, 0, 80)) + "\n\n" + m.Text(4, 0, 80) : Cp437ToUtf8(m.stderrBytes);
    EXPECT_NE(report.find("  ─── ERROR " + H(42)), std::string::npos) << c.what;
    EXPECT_NE(report.find("    Input/output error " + std::to_string(c.exitCode) + " "), std::string::npos) << c.what;
    EXPECT_NE(report.find(c.file), std::string::npos) << c.what;
    if (c.onScreen) {
      EXPECT_EQ(m.Row(12), std::string(80, ' ')) << c.what << ": the boxes are cleared";
    }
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

// Fixtures in the shape of GoldED+'s Linux sample files: LF line ends, tabs in key lines.
const std::string GoldedLf =
    "# GoldED+ configuration\nusername Sysop Example\naddress 2:5020/1.1\nexternutil 1 /usr/bin/less @file\n"
    "importbegin  \"==== SOF ====\"\n";
const std::string KeysLf = "; GoldED keyboard configuration\nBackSpace\tEditDelLeft\n^H\t\tEditDelLeft\n@F1\t\tREADquotemsg\n";

TEST_F(InstallRun, RemoveAfterInstallLeavesBothFilesAsTheyWere) {
  struct Case { const char* what; std::string golded, keys; };
  const Case cases[] = {
      {"LF files", GoldedLf, KeysLf},
      {"CR LF files", Golded, Keys},
      {"empty files", "", ""},
      {"last lines without a line end", "username x\nexternutil 1 y", "@F1 x"},
      {"ending in an empty line", "a\r\n\r\n", "\n\n"},
      {"text after a Ctrl-Z", "a\r\n\x1A\r\nb\r\n", "@F1 X\r\n\x1A\r\n"},
  };
  for (const Case& c : cases) {
    TempDir caseDir;
    WriteConfig(c.golded, c.keys);
    HeadlessMachine install;
    ASSERT_EQ(RunInstall(install, KestroPath), 0) << c.what;
    ASSERT_NE(ReadFile("golded.cfg"), c.golded) << c.what;
    HeadlessMachine remove;
    remove.Key('x');
    ASSERT_EQ(RunRemove(remove, KestroPath), 0) << c.what;
    EXPECT_EQ(ReadFile("golded.cfg"), c.golded) << c.what;
    EXPECT_EQ(ReadFile("goldkeys.cfg"), c.keys) << c.what;
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << c.what << ": no temporary file is left";
    EXPECT_NE(remove.Screen().find("Removed from golded.cfg: the line \"EXTERNUTIL"), std::string::npos)
        << c.what << "\n" << remove.Screen();
  }
}

TEST_F(InstallRun, RemoveTakesOutOnlyWhatItWrote) {
  WriteConfig(GoldedLf, KeysLf);
  ASSERT_EQ(Install(), 0);
  // The sysop adds switches to the entry and lines after it.
  std::string golded = ReadFile("golded.cfg");
  golded.replace(golded.find("@path @file"), 11, "@path @file /NS");
  WriteFile("golded.cfg", golded + "editor vi\n");
  WriteFile("goldkeys.cfg", ReadFile("goldkeys.cfg") + "@F9\tREADmsgreply\n");
  ::chmod("golded.cfg", 0640);

  HeadlessMachine m;
  bool checked = false;
  m.Then([&] {
    checked = true;
    EXPECT_EQ(m.Text(2, 25, 29), "Uninstallation of Kestro v2.2") << m.Screen();
    EXPECT_NE(m.Text(7, 0, 80).find("Searching Kestro en el golded.cfg...  Found: EXTERNUTIL 2"), std::string::npos)
        << m.Screen();
    EXPECT_NE(m.Text(12, 0, 80).find("Searching its key en el goldkeys.cfg...  Found: ALT-F2 (@F2)"), std::string::npos);
    EXPECT_NE(m.Text(17, 0, 80).find("Actualizating golded.cfg and goldkeys.cfg...  OK"), std::string::npos);
  });
  m.Key('x');
  ASSERT_EQ(RunRemove(m, KestroPath), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ReadFile("golded.cfg"), GoldedLf + "editor vi\n");
  EXPECT_EQ(ReadFile("goldkeys.cfg"), KeysLf + "@F9\tREADmsgreply\n");
#ifndef _WIN32  // a Windows file takes its folder's rights: there are no bits to keep
  struct stat st {};
  ASSERT_EQ(::stat("golded.cfg", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
  const std::string screen = m.Screen();
  EXPECT_NE(screen.find("Removed from goldkeys.cfg: the key ALT-F2 (@F2) that ran it,"), std::string::npos) << screen;
}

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
  ASSERT_EQ(RunRemove(machine, KestroPath), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ReadFile("golded.cfg"), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), KeysLf + "@F2 ExternUtil02\n");
  EXPECT_NE(machine.Screen().find("Kestro was not hooked"), std::string::npos) << machine.Screen();
}

TEST_F(InstallRun, AFailedRemoveLeavesTheOldFilesWhole) {
  for (FileOp op : {FileOp::Write, FileOp::Flush, FileOp::Rename}) {
    TempDir caseDir;
    WriteConfig(GoldedLf, KeysLf);
    HeadlessMachine install;
    ASSERT_EQ(RunInstall(install, KestroPath), 0);
    const std::string golded = ReadFile("golded.cfg"), keys = ReadFile("goldkeys.cfg");
    HeadlessMachine m;
    m.files.inject = [op](FileOp o, const std::string& path) {
      const bool temporary = path.find(".kestro-") != std::string::npos;
      return o == op && (temporary || o == FileOp::Rename) ? EIO : 0;
    };
    m.Key('x');
    EXPECT_NE(RunRemove(m, KestroPath), 0) << FileOpName(op);
    EXPECT_EQ(ReadFile("golded.cfg"), golded) << FileOpName(op);
    EXPECT_EQ(ReadFile("goldkeys.cfg"), keys) << FileOpName(op);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << FileOpName(op) << ": no temporary file is left";
    EXPECT_NE(m.Text(4, 0, 80).find("Input/output error"), std::string::npos) << m.Screen();
  }
}

TEST_F(InstallRun, TheSampleConfigurationRoundTrips) {
  // GoldED+'s own Linux sample files, when this machine has them.
  const std::filesystem::path samples = std::filesystem::path(KESTRO_SOURCE_DIR) / ".." / "shared" / "samples";
  if (!std::filesystem::exists(samples / "goldedplus-golded.conf")) GTEST_SKIP() << "no sample configuration here";
  const std::string golded = ReadFile(samples / "goldedplus-golded.conf");
  const std::string keys = ReadFile(samples / "goldedplus-goldkeys.cfg");
#ifdef _WIN32
  const std::string name = "golded.cfg";  // golded.conf is GoldED+'s name on POSIX only
#else
  const std::string name = "golded.conf";
#endif
  WriteFile(name, golded);
  WriteFile("goldkeys.cfg", keys);
  ASSERT_EQ(Install(), 0);
  const std::string installed = ReadFile(name);
  EXPECT_EQ(installed.substr(golded.size()),
            "\n; Call for the Tagline thief \"Kestro\".\n;\nEXTERNUTIL 1 /usr/local/bin/kestro @path @file\n");
  HeadlessMachine again;
  ASSERT_EQ(RunInstall(again, KestroPath), 0);
  EXPECT_EQ(ReadFile(name), installed) << "the second run changes nothing";
  HeadlessMachine remove;
  ASSERT_EQ(RunRemove(remove, KestroPath), 0);
  EXPECT_EQ(ReadFile(name), golded);
  EXPECT_EQ(ReadFile("goldkeys.cfg"), keys);
}

TEST(InstallArguments, HelpVersionRemoveAndTheRest) {
  struct Case { std::vector<std::string_view> args; InstallAction action; };
  const Case cases[] = {
      {{}, InstallAction::Install},
      {{"--help"}, InstallAction::Help},
      {{"-h"}, InstallAction::Help},
      {{"--version"}, InstallAction::Version},
      {{"-V"}, InstallAction::Version},
      {{"--remove"}, InstallAction::Remove},
      {{"--remove", "--remove"}, InstallAction::BadArguments},
      {{"-v"}, InstallAction::BadArguments},
      {{"/?"}, InstallAction::BadArguments},
      {{"golded.cfg"}, InstallAction::BadArguments},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInstallArguments(c.args), c.action) << ::testing::PrintToString(c.args);
  EXPECT_EQ(InstallVersionLine(), "kestro-install 2.2\n");
  EXPECT_EQ(InstallUsage().rfind("Use: kestro-install [--remove]\n", 0), 0u);
}

TEST(NotesLines, WrapInsideTheFrame) {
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
      EXPECT_EQ(line.size(), 72u) << line;
      if (k == 0 || k + 1 == lines.size()) continue;
      EXPECT_EQ(line.substr(0, 2), " \xB3") << line;
      EXPECT_EQ(line.substr(68, 4), "  \xB3 ") << "two blanks before the right frame: " << line;
      inside += line.substr(2, 68);
    }
    // Every word is shown, in order; the long path split only where a line ends.
    std::string joined;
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
