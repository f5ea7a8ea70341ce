/*
 * Runs the whole program, from argument parsing to exit code, against a headless machine and
 * checks what is printed, drawn, collected, created and deleted. A test queues keys and checks on
 * the machine first, because RunKestro returns only when the run is over; checks queued with Then
 * run in the middle of it, at their place among the keys. The state of a live run can be read only
 * there, since its lines are emptied and its tick handler is removed by the end. The tests go from
 * runs that end on their arguments, through start-up errors and normal browsing, to fatal errors,
 * where the order of giving back the terminal and printing matters.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/error_reason.h"
#include "platform/fatal.h"
#include "browser/run.h"
#include "platform/cp437.h"
#include "support/run_fixture.h"
#include "support/line_list_support.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

using namespace std::string_literals;
using test::ReadFile;
using test::RunTest;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// It opens with a line end of its own, so after an error line that already ends in CR LF a blank
// line is seen before the prompt.
const std::string Finish = "\r\n<press any key to finish>\r\n\r\n";

// Printed lines shown as UTF-8; every line must end with CR LF.
std::vector<std::string> PrintedLines(const std::string& cp437) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each step past a CR LF starts the next line, so two in a row give an empty string and a final
  // one adds nothing. "a\r\nb" gives "a" and then "(no line end) b": the marker makes a missing
  // line end show up as a mismatch instead of passing unseen.
  for (size_t end; (end = cp437.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(Cp437ToUtf8(cp437.substr(start, end - start)));
  if (start != cp437.size()) lines.push_back("(no line end) " + Cp437ToUtf8(cp437.substr(start)));
  return lines;
}

// The empty strings count: the three at the top are three line ends before the title, and the one
// at the bottom is a blank line after the last text. A switch added to the usage screen has to be
// added here in the same place.
const std::vector<std::string> UsageText{
    "",
    "",
    "",
    "■ Kestro v2.2 ■",
    "───────────────",
    "",
    " Use:  kestro  <output>  <source>  [<parameters>]",
    "",
    " Parameters:    /S    /SORT",
    "                /ST   /SORT_TAG",
    "                /SO   /SORT_ORIGIN",
    "                /DM   /DEDUPE_MEM",
    "                /DD   /DEDUPE_DISK",
    "                /NS   /NO_SOUND",
    "                /DS   /DELETE_SOURCE",
    "                /OT   /ONLY_TAG",
    "                /OO   /ONLY_ORIGIN",
    "                /IT:  /INITAG:\"<···>\"",
    "                /IO:  /INIORI:\"<···>\"",
    "                /F:   /FILE:\"<···>\"",
    "                /C:   /CONFIG:\"<···>\"",
    "                /SS:  /SCREENSAVER:<···>",
    "                /CS:  /CHARSET:<···>",
    "",
    " ( See Kestro.DOC for further information )",
    "",
};

// The runs that end before any file is looked at: nothing waits for a key, nothing is
// drawn, nothing is created.
TEST(Arguments, HelpVersionAndUsage) {
  // An empty list stands for a stream that got no bytes at all, since PrintedLines returns no
  // lines for empty text. A single blank line would give one empty string and fail the comparison.
  const std::vector<std::string> none;
  const std::vector<std::string> version{"kestro 2.2"};
  struct Case {
    std::vector<std::string> args;
    int code;
    // Held by reference, so the lists must outlive the table; none, version and UsageText all do.
    const std::vector<std::string>& out;
    const std::vector<std::string>& err;
  };
  const Case cases[] = {
      {{}, 2, none, UsageText},
      {{"out.txt"}, 2, none, UsageText},
      {{"/?"}, 0, UsageText, none},
      {{"/?", "msg.txt", "/x"}, 0, UsageText, none},
      {{"--version"}, 0, version, none},
      {{"-V"}, 0, version, none},
      {{"-v"}, 2, none, UsageText},      // the short form is a capital
      {{"--HELP"}, 2, none, UsageText},  // options are not switches: no case folding
  };
  for (const Case& c : cases) {
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    TempDir dir;
    HeadlessMachine m;
    // This key is bait: a run that waited for one would use it up, and the ScriptDone check below
    // would then fail.
    m.Key('x');
    EXPECT_EQ(RunKestro(m, c.args), c.code) << name;
    EXPECT_EQ(PrintedLines(m.stdoutBytes), c.out) << name;
    EXPECT_EQ(PrintedLines(m.stderrBytes), c.err) << name;
    EXPECT_FALSE(m.ScriptDone()) << name;  // no key is waited for
    EXPECT_EQ(m.setTextModeCalls, 0);
    EXPECT_TRUE(fs::is_empty(dir.path())) << name;
  }
  HeadlessMachine m;
  RunKestro(m, {"/?"});
  // The first FAh byte must also be the start of a run of three, which ties the dots to their
  // CP437 byte. The comparison above sees them only after conversion to UTF-8.
  EXPECT_EQ(m.stdoutBytes.find('\xFA'), m.stdoutBytes.find("\xFA\xFA\xFA"));  // · is FAh
}

// --help and -h: one line a switch, the keys, and where to read on; no blank line first.
TEST(Arguments, LongHelp) {
  for (const char* option : {"--help", "-h"}) {
    TempDir dir;
    HeadlessMachine m;
    EXPECT_EQ(RunKestro(m, {option, "msg.txt", "/x"}), 0) << option;
    const std::vector<std::string> lines = PrintedLines(m.stdoutBytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Usage: kestro OUTPUT MESSAGE [switch...]");
    EXPECT_NE(lines.back().find("man kestro"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("Kestro.DOC"), std::string::npos) << lines.back();
    std::string all;
    for (const std::string& line : lines) {
      // Counts bytes, so the text stays within 79 columns, one short of a full 80-column row.
      EXPECT_LE(line.size(), 79u) << line;
      all += line + "\n";
    }
    for (const char* word : {"/SORT_TAG", "/DEDUPE_DISK", "/INIORI:", "/SCREENSAVER:", "/CHARSET:", "--version",
                             "Ctrl-Enter", "Ctrl-Z", "F2", "Esc"})
      EXPECT_NE(all.find(word), std::string::npos) << word;
    EXPECT_EQ(m.stderrBytes, "");
    EXPECT_TRUE(fs::is_empty(dir.path())) << option;
  }
}

// Without cursor addressing the run ends before any file is touched; help and version
// still work there.
TEST(Arguments, NoCursorAddressing) {
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  HeadlessMachine m;
  m.fullScreenUnavailable = "TERM=dumb has none (no cup in its terminfo entry)";
  m.Key('x');
  // The unknown switch /x would be an error of its own, and /DS would delete the message. Getting
  // only the terminal's message shows that this check comes before the switches are judged and
  // before any file work.
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/DS", "/x"}), 1);
  EXPECT_EQ(m.stderrBytes,
            "kestro: needs a terminal with cursor addressing: TERM=dumb has none (no cup in its terminfo entry)\r\n");
  EXPECT_EQ(m.stdoutBytes, "");
  EXPECT_FALSE(m.ScriptDone());
  EXPECT_EQ(m.setTextModeCalls, 0);
  EXPECT_TRUE(fs::exists("msg.txt"));
  EXPECT_FALSE(fs::exists("out.txt"));

  // The same machine is used again with its terminal still marked as unfit. Standard output was
  // empty until now, so it must hold the version line and nothing else.
  EXPECT_EQ(RunKestro(m, {"-V"}), 0);
  EXPECT_EQ(m.stdoutBytes, "kestro 2.2\r\n");
}

// Several cases are wrong in more than one way, and the message printed shows which check comes
// first: unknown switches, then the source file, then the output path. With nodir/out.txt,
// missing.msg and /x all bad, only /X is reported; without /x it is the missing source.
TEST(StartupErrors, LayoutAndOrderOfChecks) {
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  };
  // The reasons are taken from ErrorReason and not written out, so the expected text follows the
  // wording the program itself gets for these errors.
  const std::string noFile = " (" + ErrorReason(ENOENT) + ")";
  const std::string isDir = " (" + ErrorReason(FolderOpenError) + ")";
  const Case cases[] = {
      {{"out.txt", "missing.msg"}, "\r\n\r\nERROR:    File not found missing.msg" + noFile + "\r\n" + Finish},
      {{"out.txt", "Some Dir"}, "\r\n\r\nERROR:    File not found Some Dir" + isDir + "\r\n" + Finish},
      {{"nodir/out.txt", "missing.msg"}, "\r\n\r\nERROR:    File not found missing.msg" + noFile + "\r\n" + Finish},
      {{"nodir/out.txt", "missing.msg", "/x"}, "\r\n\r\nERROR:    Unknown parameter: /X\r\n" + Finish},
      {{"nodir/out.txt", "msg.txt"}, "\r\n\r\nERROR in path: nodir/out.txt" + noFile + "\r\n" + Finish},
      {{"nodir\\Out.txt", "msg.txt", "/ds"}, "\r\n\r\nERROR in path: nodir\\Out.txt" + noFile + "\r\n" + Finish},
      {{"Some Dir", "msg.txt"}, "\r\n\r\nERROR in path: Some Dir" + isDir + "\r\n" + Finish},
      {{"/tmp/nodir-for-kestro/", "msg.txt"},
       "\r\n\r\nERROR in path: /tmp/nodir-for-kestro/KESTRO.TXT" + noFile + "\r\n" + Finish},
      {{"/S", "/DS"}, "\r\n\r\nERROR:    File not found /DS" + noFile + "\r\n" + Finish},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("msg.txt", "... tag\n");
    fs::create_directory("Some Dir");
    HeadlessMachine m;
    m.Extended(scan::F1);
    // The second argument labels a failure, so each case in the table needs at least two
    // arguments.
    EXPECT_EQ(RunKestro(m, c.args), 1) << c.args[1];
    EXPECT_EQ(m.stderrBytes, c.printed) << c.args[1];
    EXPECT_EQ(m.stdoutBytes, "") << c.args[1];
    EXPECT_EQ(m.setTextModeCalls, 0);
    EXPECT_TRUE(fs::exists("msg.txt"));
    EXPECT_FALSE(fs::exists("out.txt"));
    EXPECT_FALSE(m.ScriptDone());  // one key byte read: the scan code is left
  }
}

// Adds to the shared run fixture a short way to start its run and to look inside it. Going through
// the fixture's own Run object lets a check read the settings, lines and output files while the
// program is still working.
class DriverTest : public RunTest {
 protected:
  int Start(std::vector<std::string> args) { return RunKestro(*run, args); }

  // Checks made while the browser waits for its first key.
  void WhileBrowsing(std::function<void()> check) {
    // The check is queued ahead of the Esc that ends the browser, so it sees the run in full
    // swing. Call this before Start; anything queued later comes too late for that run.
    machine.Then(std::move(check));
    machine.Key(27);
  }
};

TEST_F(DriverTest, ExactlyTwoArgumentsKeepTheDefaults) {
  WriteFile("msg.txt", "... one\n");
  // The flag proves that the check ran at all. Without it, a run that ended before reaching the
  // browser would skip every expectation inside the lambda and still pass.
  bool checked = false;
  WhileBrowsing([&] {
    const Settings& s = run->settings;
    const Settings d;
    EXPECT_EQ(std::tie(s.sortTag, s.sortOrigin, s.dedupeMem, s.dedupeDisk, s.onlyTag, s.onlyOrigin, s.anyLineTag,
                       s.anyLineOrigin, s.sound, s.deleteSource, s.screenSaverTicks),
              std::tie(d.sortTag, d.sortOrigin, d.dedupeMem, d.dedupeDisk, d.onlyTag, d.onlyOrigin, d.anyLineTag,
                       d.anyLineOrigin, d.sound, d.deleteSource, d.screenSaverTicks));
    // The comparison above is with a default Settings object and would follow any change to the
    // defaults; this one pins the number itself.
    EXPECT_EQ(s.screenSaverTicks, 1091);
    ASSERT_EQ(run->lines.taglinePrefixes.size(), 1u);
    EXPECT_EQ(run->lines.taglinePrefixes[0].text(), DefaultTaglinePrefix);
    ASSERT_EQ(run->lines.originPrefixes.size(), 1u);
    EXPECT_EQ(run->lines.originPrefixes[0].text(), DefaultOriginPrefix);
    EXPECT_EQ(run->output.outputFiles.size(), 1u);
    EXPECT_EQ(run->output.selected, 0u);
    EXPECT_EQ(run->output.outputFileName(), "out.txt");
    EXPECT_EQ(run->undo.undoCount(), 0);
    checked = true;
  });
  EXPECT_EQ(Start({"out.txt", "msg.txt"}), 0);
  EXPECT_TRUE(checked);
}

TEST_F(DriverTest, TheOptionsPaneShowsFileNamesAsGiven) {
  WriteFile("msg.txt", "... one\n... two\n");
  fs::create_directory("Fido");
  bool checked = false;
  machine.Extended(scan::F2);
  machine.Then([&] {
    // Names are set to the right in 12 cells: tags.txt has 8 letters and gets 4 spaces before it,
    // KESTRO.TXT has 10 and gets 2. Fun-Taglines.txt is too long, so it is cut to 11 letters and
    // the mark takes the twelfth cell.
    EXPECT_NE(machine.Row(13).find("    tags.txt"), std::string::npos) << machine.Row(13);
    EXPECT_NE(machine.Row(13).find("  KESTRO.TXT"), std::string::npos) << machine.Row(13);  // Fido/ as a directory
    EXPECT_NE(machine.Row(14).find("Fun-Tagline»"), std::string::npos) << machine.Row(14);
    checked = true;
  });
  // One Esc leaves the options pane and the second ends the browser.
  machine.Keys({27, 27});
  EXPECT_EQ(Start({"tags.txt", "msg.txt", "/F:\"Fido/\"", "/FILE:\"Fun-Taglines.txt\""}), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(fs::exists("Fun-Taglines.txt"));
}

TEST_F(DriverTest, ReadingBoxWhileScanning) {
  WriteFile("msg.txt", "... one\n");
  ScreenBuffer during{};
  // A value that means nothing has been captured yet. The hook below stores the real cursor shape
  // over it, so only the first read of the message is recorded and later reads leave the picture
  // alone.
  uint8_t shape = 9;
  bool outputExisted = false;
  // The file hook is used as a probe: it runs in the middle of the scan, when the box is on the
  // screen, and returns 0 so that the operation goes ahead without an error.
  machine.Files().inject = [&](FileOp op, const std::string& path) {
    if (op == FileOp::Read && path == "msg.txt" && shape == 9) {
      during = machine.Video();
      shape = machine.CursorShape();
      outputExisted = fs::exists("out.txt") && fs::file_size("out.txt") == 0;
    }
    return 0;
  };
  machine.Key(27);
  EXPECT_EQ(Start({"out.txt", "msg.txt"}), 0);

  EXPECT_TRUE(outputExisted);  // created empty before the scan
  EXPECT_EQ(shape, 0);         // hidden
  // A second machine serves only to turn the saved screen cells back into text and colours, since
  // the first one has moved on by now.
  HeadlessMachine snapshot;
  snapshot.SetVideo(during);
  const std::string rows[3] = {"┌──────────────────────────┐", "│  Reading source file...  │",
                               "└──────────────────────────┘"};
  for (int r = 0; r < ScreenRows; ++r) {
    if (r >= 10 && r <= 12) {
      EXPECT_EQ(snapshot.Row(r), std::string(26, ' ') + rows[r - 10] + std::string(26, ' '));
      // The coloured area is one column wider than the frame on both sides: the frame fills
      // columns 26 to 53 and the colour runs from 25 to 54.
      for (int c = 0; c < ScreenColumns; ++c)
        EXPECT_EQ(during[static_cast<size_t>(r * 80 + c)].attr, c >= 25 && c <= 54 ? 0x1F : 0x07) << r << "," << c;
    } else {
      EXPECT_EQ(snapshot.Text(r, 0, 80), std::string(80, ' ')) << r;
      EXPECT_EQ(snapshot.Attrs(r, 0, 80), std::vector<uint8_t>(80, 0x07)) << r;
    }
  }
}

TEST_F(DriverTest, NoTagsBox) {
  // Both marked lines are here but hold no text: the tagline is empty after its dots and the
  // origin has only its address. Neither may count as a line found.
  WriteFile("msg.txt", "Hello,\n\nno taglines here.\n... \n * Origin: (2:5020/1)\n");
  bool checked = false;
  machine.Then([&] {
    const std::string rows[3] = {"┌──────────────────────────────────────┐",
                                 "│  No TAGs were found in this message  │",
                                 "└─ Any key Close ──────────────────────┘"};
    for (int r = 0; r < ScreenRows; ++r) {
      if (r >= 10 && r <= 12) {
        EXPECT_EQ(machine.Row(r), std::string(21, ' ') + rows[r - 10] + std::string(19, ' '));
        for (int c = 0; c < ScreenColumns; ++c) {
          const bool key = r == 12 && c >= 24 && c <= 30;  // "Any key" in yellow
          // The frame fills columns 21 to 60 and the colour 20 to 61. On the bottom row the
          // corner, the dash and a space take 21 to 23, so "Any key" lies in 24 to 30.
          EXPECT_EQ(machine.At(r, c).attr, key ? 0x4E : c >= 20 && c <= 61 ? 0x4F : 0x07) << r << "," << c;
        }
      } else {
        EXPECT_EQ(machine.Text(r, 0, 80), std::string(80, ' ')) << r;
      }
    }
    EXPECT_EQ(machine.CursorShape(), 0);
    // The tick handler belongs to browsing, so it must not be in place while this box waits for
    // its key.
    EXPECT_FALSE(run->tick.installed);
    checked = true;
  });
  machine.Key('y');
  EXPECT_EQ(Start({"out.txt", "msg.txt"}), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_TRUE(fs::exists("msg.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_EQ(machine.stdoutBytes, "");
}

TEST_F(DriverTest, LinesExcludedBySettingsGiveNoTags) {
  // The only line is a tagline and /OO keeps origins alone, so the list ends up empty although the
  // message does hold a tag.
  WriteFile("msg.txt", "... only a tagline\n");
  machine.Then([&] { EXPECT_NE(machine.Row(11).find("No TAGs were found"), std::string::npos); });
  machine.Key(' ');
  EXPECT_EQ(Start({"out.txt", "msg.txt", "/OO"}), 0);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(DriverTest, BrowsesCollectedLinesAndEndsOnACleanScreen) {
  WriteFile("msg.txt", "Hi!\n * Origin: Second BBS (2:5020/2)\n... b tag\n... a tag\n * Origin: First (1:1/1)\n");
  bool checked = false;
  WhileBrowsing([&] {
    EXPECT_TRUE(run->tick.installed);
    // With /s each group is sorted by itself: taglines first, then the separator, then origins.
    // The separator is an entry of the list too, which is why the count is 5 for four collected
    // lines.
    EXPECT_EQ(Texts(run->lines.lineList), (std::vector<std::string>{"a tag", "b tag", "--", "First", "Second BBS"}));
    EXPECT_EQ(run->lines.lineList.count(), 5);
    EXPECT_EQ(machine.Row(11).find("No TAGs"), std::string::npos);
    checked = true;
  });
  EXPECT_EQ(Start({"out.txt", "msg.txt", "/s"}), 0);
  EXPECT_TRUE(checked);
  // After the run nothing may be left behind: no tick handler, no lines or prefixes, and a blank
  // screen in the normal colour with the cursor shown at the top left.
  EXPECT_FALSE(run->tick.installed);
  EXPECT_TRUE(run->lines.lineList.empty());
  EXPECT_TRUE(run->lines.taglinePrefixes.empty());
  EXPECT_TRUE(machine.restored);
  EXPECT_EQ(machine.CursorShape(), 1);
  EXPECT_EQ(machine.CursorRow(), 0);
  EXPECT_EQ(machine.CursorColumn(), 0);
  for (int r = 0; r < ScreenRows; ++r) EXPECT_EQ(machine.Attrs(r, 0, 80), std::vector<uint8_t>(80, 0x07));
  EXPECT_EQ(machine.Screen().find_first_not_of(" \n"), std::string::npos);
  EXPECT_TRUE(fs::exists("msg.txt"));
}

TEST_F(DriverTest, DeleteSourceOnBothBranches) {
  // The first content leads to the browser and the second to the box that reports no tags. Esc
  // ends either one, and the message must be gone both ways.
  for (const std::string content : {"... tag\n", "no tags\n"}) {
    // Every pass gets a new Run, so nothing collected or set by the pass before carries over; the
    // machine stays the same.
    run = std::make_unique<kestro::Run>(machine);
    WriteFile("Golded.MSG", content);
    machine.Key(27);
    EXPECT_EQ(Start({"out.txt", "Golded.MSG", "DELETE_SOURCE"}), 0);
    EXPECT_FALSE(fs::exists("Golded.MSG")) << content;
  }
}

TEST_F(DriverTest, MessageFoundWithoutRegardToCase) {
  fs::create_directory("golded");
  WriteFile("golded/golded.msg", "... tag\n");
  machine.Key(27);
  // Both arguments differ in case from what is on disk. The output has to land in the existing
  // golded folder under the default name, and /DS has to delete the file that was really found.
  EXPECT_EQ(Start({"GOLDED/", "GOLDED/GOLDED.MSG", "/DS"}), 0);
  EXPECT_EQ(machine.stdoutBytes, "");
  EXPECT_TRUE(fs::exists("golded/KESTRO.TXT"));
  EXPECT_FALSE(fs::exists("golded/golded.msg"));
}

TEST_F(DriverTest, UnusualMessages) {
  struct Case {
    std::string name, content;
    std::vector<std::string> lines;  // empty: the No TAGs box
  };
  const std::string big(10 * 1024 * 1024, 'x');
  // The s suffix keeps the zero bytes in these strings; a plain literal would be cut at the first
  // one. A lone zero byte counts as a tagline, unlike an empty one.
  const Case cases[] = {
      {"NUL bytes", "... a\0b\n... \0\n"s, {"a\0b"s, "\0"s, "--"}},
      {"10 MB line", "... " + big + "\n... after\n", {std::string(73, 'x'), "after", "--"}},
      {"10 MB without a line end", big + big, {}},
      {"CR only", "... one\r... two\r * Origin: O (1:1/1)\r", {"one", "two", "--", "O"}},
      {"mixed ends", "... one\r\n... two\n... three\r... four", {"one", "two", "three", "four", "--"}},
      {"CR CR LF", "... one\r\r\n... two\n", {"one", "two", "--"}},
      {"Ctrl-Z inside", "... one\n... two\x1A... three\n", {"one", "two", "--"}},
      {"Ctrl-Z first", "\x1A... one\n", {}},
      {"ANSI escapes", "... \x1B[31mred\x1B[0m\n\x1B[2J * Origin: x (1:1/1)\n", {"\x1B[31mred\x1B[0m", "--"}},
      {"empty file", "", {}},
      {"only line ends", "\n\r\n\r\r", {}},
      {"accents", "... Caf\x82 cr\x8A" "me\n", {"Caf\x82 cr\x8Ame", "--"}},
  };
  for (const Case& c : cases) {
    run = std::make_unique<kestro::Run>(machine);
    WriteFile("msg.txt", c.content);
    std::vector<std::string> seen;
    bool noTags = false;
    machine.Then([&] {
      // The list is copied while the run is alive, because it is emptied before RunKestro returns.
      seen = Texts(run->lines.lineList);
      noTags = machine.Row(11).find("No TAGs") != std::string::npos;
    });
    machine.Key(27);
    EXPECT_EQ(Start({"out.txt", "msg.txt"}), 0) << c.name;
    EXPECT_EQ(noTags, c.lines.empty()) << c.name;
    if (!c.lines.empty()) {
      EXPECT_EQ(seen, c.lines) << c.name;
    }
    EXPECT_TRUE(machine.ScriptDone()) << c.name;
  }
}

TEST_F(DriverTest, BinaryMessage) {
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    // A generator with a fixed seed, wrapping at 32 bits, gives the same noise on every run, so a
    // failure can be repeated. A tagline is put in after every 5000 steps from the first, 60 in
    // all.
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
    if (i % 5000 == 0) bytes += "\n... found\n";
  }
  WriteFile("msg.bin", bytes);
  machine.Key(27);
  EXPECT_EQ(Start({"out.txt", "msg.bin", "/io:\"\""}), 0);
  EXPECT_EQ(machine.stdoutBytes, "");
}

// Records what had happened when the terminal was given back.
class RecordingMachine : public HeadlessMachine {
 public:
  void RestoreTerminal() override {
    // Only the first call is recorded. A later one would see the error line already printed and
    // the tick handler long gone, and would hide a wrong order at the moment that counts.
    if (!restoreSeen) {
      printedBeforeRestore = stdoutBytes + stderrBytes;
      tickInstalledAtRestore = tick && tick->installed;
      restoreSeen = true;
    }
    HeadlessMachine::RestoreTerminal();
  }
  bool restoreSeen = false;
  std::string printedBeforeRestore;
  bool tickInstalledAtRestore = false;
  // Borrowed, not owned, and null until the test sets it: the Run is built on the machine, so its
  // tick block exists only after the machine does.
  const TickBlock* tick = nullptr;
};

struct FatalCase {
  std::string name;
  std::vector<std::string> args;
  FileOp op;
  int err;
  std::string printed;
  int code;
};

TEST(FatalPath, FailedFileOperations) {
  // The runtime error number is also the exit code, printed with at least three digits: 5 becomes
  // 005.
  const FatalCase cases[] = {
      {"read", {"out.txt", "msg.txt"}, FileOp::Read, EIO, "Runtime error 100 at read msg.txt\r\n", 100},
      {"close", {"out.txt", "msg.txt"}, FileOp::Close, EIO, "Runtime error 103 at close msg.txt\r\n", 103},
      {"erase", {"out.txt", "msg.txt", "/DS"}, FileOp::Erase, EACCES, "Runtime error 005 at erase msg.txt\r\n", 5},
  };
  for (const FatalCase& c : cases) {
    TempDir dir;
    WriteFile("msg.txt", "... tag\n");
    RecordingMachine m;
    kestro::Run run(m);
    m.tick = &run.tick;
    // Fails just the one operation and only on the message, so the same operation on the output
    // file still works and cannot cause the error instead.
    m.Files().inject = [&](FileOp op, const std::string& path) { return op == c.op && path == "msg.txt" ? c.err : 0; };
    // The erase case needs this key: the message is deleted only after browsing has ended, so the
    // browser has to be left first.
    m.Key(27);
    EXPECT_EQ(RunKestro(run, c.args), c.code) << c.name;
    EXPECT_EQ(m.stderrBytes, c.printed) << c.name;
    EXPECT_EQ(m.stdoutBytes, "") << c.name;
    EXPECT_TRUE(m.restoreSeen);
    EXPECT_EQ(m.printedBeforeRestore, "") << c.name;  // the terminal is back before the line
    EXPECT_FALSE(m.tickInstalledAtRestore);
    EXPECT_EQ(m.setTextModeCalls, 1);
    EXPECT_TRUE(fs::exists("msg.txt")) << c.name;  // nothing deleted on this path
  }
}

TEST(FatalPath, DuringBrowsingTheTickHandlerGoesFirst) {
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  RecordingMachine m;
  kestro::Run run(m);
  m.tick = &run.tick;
  // Raised from inside the browser's wait for a key, when the tick handler is installed. It must
  // be removed before the terminal is restored, and the run must end without reaching the deletion
  // that /DS asks for.
  m.Then([] { Fatal(101, "write .\\OUT.TXT"); });
  m.Key(27);
  EXPECT_EQ(RunKestro(run, {"out.txt", "msg.txt", "/DS"}), 101);
  EXPECT_EQ(m.stderrBytes, "Runtime error 101 at write .\\OUT.TXT\r\n");
  EXPECT_FALSE(m.tickInstalledAtRestore);
  EXPECT_FALSE(run.tick.installed);
  EXPECT_EQ(m.printedBeforeRestore, "");
  EXPECT_TRUE(fs::exists("msg.txt"));
}

TEST(FatalPath, ExhaustedMemory) {
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  HeadlessMachine m;
  // Throws from the middle of a read to stand in for memory running out. The exception has to be
  // caught inside RunKestro and turned into error 203, with the terminal given back.
  m.Files().inject = [](FileOp op, const std::string&) -> int {
    if (op == FileOp::Read) throw std::bad_alloc();
    return 0;
  };
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 203);
  EXPECT_EQ(m.stderrBytes, "Runtime error 203 at memory allocation\r\n");
  EXPECT_TRUE(m.restored);
}

}  // namespace
}  // namespace kestro::test
