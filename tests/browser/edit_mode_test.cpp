// Whole runs of kestro --edit on small tagline files: what each key leaves in the file
// once it is saved, line ends and empty lines kept, the file changed underneath, a save
// that fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/charset.h"
#include "platform/headless_machine.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Matches anywhere in the row, so the patterns carry the frame's bar and a closing blank where a
// line has to stand at the left edge and end there.
bool Shows(const HeadlessMachine& m, int row, const std::string& utf8) {
  return m.Row(row).find(utf8) != std::string::npos;
}

bool ScreenShows(const HeadlessMachine& m, const std::string& utf8) { return m.Screen().find(utf8) != std::string::npos; }

// Runs kestro --edit on tags.txt holding `before` with the keys; gives the file after.
std::string EditRun(const std::string& before, std::string_view keys, std::vector<std::string> switches = {}) {
  // The name is relative: the caller has to have its TempDir in place before this writes the file,
  // runs and reads it back.
  WriteFile("tags.txt", before);
  HeadlessMachine m;
  ScriptKeys(m, keys);
  std::vector<std::string> args{"--edit", "tags.txt"};
  args.insert(args.end(), switches.begin(), switches.end());
  EXPECT_EQ(RunKestro(m, args), 0);
  // A run that ended early would leave keys unread, and the file could still look right by chance.
  EXPECT_TRUE(m.ScriptDone());
  return ReadFile("tags.txt");
}

struct KeyCase {
  const char* what;
  std::string before;
  const char* keys;
  std::string after;
  std::vector<std::string> switches = {};
};

TEST(EditRun, EachKeysEffectOnTheFileOnceSaved) {
  // Longer than the edit field can hold: deleting its first x must leave the 299 others.
  const std::string longLine(300, 'x');
  // The bytes that end a line belong to it: deleting two from one CR LF, two LF, three CR, four
  // takes that LF along and leaves the other ends alone. In x CR, y CR LF, LF, z the deletion of y
  // would put x's CR right in front of the empty line's LF, and the pair would read as one line
  // end, so x gets CR LF.
  const KeyCase cases[] = {
      {"saved unchanged, every byte", "one\r\ntwo\nthree\rfour\r\n\r\n\x1A\x1A", "{^S}{ESC}",
       "one\r\ntwo\nthree\rfour\r\n\r\n\x1A\x1A"},
      {"Del, each other line keeps its own end", "one\r\ntwo\nthree\rfour", "{DN}{D}{^S}{ESC}", "one\r\nthree\rfour"},
      {"Del of the last line: the file still ends without a line end", "one\r\ntwo\nthree", "{E}{D}{F10}{ESC}",
       "one\r\ntwo"},
      {"Ins: the edited line keeps its LF", "one\ntwo\n", "{I}{E}X{ENTER}{^S}{ESC}", "oneX\ntwo\n"},
      {"Ins on a line longer than the editor: the rest stays", longLine + "\r\nb\r\n",
       "{I}{H}{D}{ENTER}{^S}{ESC}", longLine.substr(1) + "\r\nb\r\n"},
      {"Del and Ctrl-Z: back as it was", "a\r\n" + longLine + "\nc\r", "{DN}{D}{^Z}{^S}{ESC}",
       "a\r\n" + longLine + "\nc\r"},
      {"empty lines follow their line; a deleted line's go with the one above", "\r\na\r\n\r\nb\r\n\r\nc\r\n\r\n",
       "{DN}{D}{^S}{ESC}", "\r\na\r\n\r\n\r\nc\r\n\r\n"},
      {"a lone CR that would meet an empty LF line becomes CR LF, so the empty line stays",
       "x\ry\r\n\nz\r\n", "{DN}{D}{^S}{ESC}", "x\r\n\nz\r\n"},
      {"... also before the empty lines at the end", "b\ra\r\n\n", "{^S}{ESC}", "a\r\nb\r\n\n", {"/S"}},
      {"every line deleted: what is not a line stays", "\xEF\xBB\xBF" "a\r\nb\r\n\r\n\x1A", "{D}{D}{^S}{ESC}",
       "\xEF\xBB\xBF\r\n\x1A"},
      {"/S sorts; the file's missing last line end stays missing", "b\r\nc\r\na", "{^S}{ESC}", "a\r\nb\r\nc",
       {"/S"}},
      {"Space marks and moves on; Del takes every marked line", "a\nb\nc\nd\n", "{SP}{DN}{SP}{D}{^S}{ESC}",
       "b\nd\n"},
      {"Ctrl-Z takes a marked group back whole", "a\nb\nc\nd\n", "{SP}{DN}{SP}{D}{^Z}{^S}{ESC}", "a\nb\nc\nd\n"},
      {"Space again unmarks", "a\nb\nc\n", "{SP}{U}{SP}{SP}{D}{^S}{ESC}", "a\nc\n"},
      {"/ finds the line, Del takes it", "a\nbravo\ncharlie\n", "/CHAR{ENTER}{D}{^S}{ESC}", "a\nbravo\n"},
      {"n finds the next, N the one before", "x1\ny\nx2\nx3\n", "/x{ENTER}nnN{D}{^S}{ESC}", "x1\ny\nx3\n"},
      {"F2 Sort TAGs sorts the file", "c\nb\r\na\n", "{F2}{TAB}{ENTER}{ESC}{^S}{ESC}", "a\nb\r\nc\n"},
      {"F2 Dedupe MEM, the pair: keep the 1st (the later one)", "One!\ntwo\none\n",
       "{F2}{TAB}{DN}{ENTER}{ENTER}{ESC}{^S}{ESC}", "two\none\n"},
      {"... keep the 2nd", "One!\ntwo\none\n", "{F2}{TAB}{DN}{ENTER}{R}{ENTER}{ESC}{^S}{ESC}", "One!\ntwo\n"},
      {"... keep both", "One!\ntwo\none\n", "{F2}{TAB}{DN}{ENTER}{R}{R}{ENTER}{ESC}{^S}{ESC}",
       "One!\ntwo\none\n"},
      {"F2 Only long: Del among the long lines, the others saved in their places",
       "short\n" + std::string(80, 'a') + "\nmid\r\n" + std::string(90, 'b') + "\n",
       "{F2}{TAB}{DN}{R}{ENTER}{ESC}{D}{^S}{ESC}", "short\nmid\r\n" + std::string(90, 'b') + "\n"},
      {"/DM shows the pairs as the file opens", "One\r\ntwo\r\none\r\n", "{ENTER}{^S}{ESC}", "two\r\none\r\n",
       {"/DM"}},
      {"nothing reaches the file without a save", "a\nb\n", "{D}{ESC}n", "a\nb\n"},
      {"Esc then Yes saves", "a\nb\n", "{D}{ESC}Y", "b\n"},
      {"Esc then Cancel stays; any other key is no answer", "a\nb\n", "{D}{ESC}xc{D}{ESC}y", ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory of its own per case, so that the count of entries below is 1 for tags.txt alone;
    // a temporary or lock file left by the save would make it 2.
    TempDir dir;
    EXPECT_EQ(EditRun(c.before, c.keys, c.switches), c.after);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "a file left behind";
  }
}

TEST(EditRun, ShowsEveryLineInFileOrderWithTheFileNamedAndCounted) {
  TempDir dir;
  WriteFile("tags.txt", "first\r\n\r\nsecond\r\n" + std::string(80, 'L') + "\r\n\x1A");
  HeadlessMachine m;
  m.Then([&] {
    // The empty line and the closing 0x1A are not counted; the three are first, second and the 80
    // L's.
    EXPECT_TRUE(Shows(m, 3, "tags.txt: 3 lines ")) << m.Row(3);
    EXPECT_TRUE(Shows(m, 4, "│ first ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "│ second ")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "│»LLLL")) << m.Row(6);  // more than GoldED+ takes
    EXPECT_FALSE(ScreenShows(m, "TagLines")) << "no separator";
  });
  ScriptKeys(m, "{D}{D}{D}");
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 3, "tags.txt: 0 lines, changed ")) << m.Row(3);
    EXPECT_TRUE(Shows(m, 4, "│                ")) << m.Row(4);
  });
  // Unlike the message browser, the run stays open with no line left. Down, Enter and Space then
  // have nothing to work on, and Ctrl-Z brings the last deleted line back to the top row.
  ScriptKeys(m, "{DN}{ENTER}{SP}{^Z}");
  m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│■LLLL") || Shows(m, 4, "│»LLLL")) << m.Row(4); });
  ScriptKeys(m, "{ESC}n");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
}

TEST(EditRun, SavingTakesAwayGoldedsStaleIndex) {
  TempDir dir;
  WriteFile("tags.sdx", std::string(8, '\0'));  // two index entries
  EXPECT_EQ(EditRun("a\r\nb\r\n", "{D}{^S}{ESC}"), "b\r\n");
  EXPECT_FALSE(fs::exists("tags.sdx"));
}

// The file is made on opening: the script holds no save, and with nothing changed one Esc ends the
// run without a question.
TEST(EditRun, AMissingFileIsCreatedEmpty) {
  TempDir dir;
  HeadlessMachine m;
  m.Then([&] { EXPECT_TRUE(Shows(m, 3, "new.txt: 0 lines ")) << m.Row(3); });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "new.txt"}), 0);
  EXPECT_TRUE(fs::exists("new.txt"));
  EXPECT_EQ(fs::file_size("new.txt"), 0u);
}

TEST(EditRun, ASetOtherThanCp437IsShownTypedAndSavedInItsOwnBytes) {
  TempDir dir;
  // Goes by way of Unicode, so the expected bytes are those of the CP866 table and not this
  // source's UTF-8.
  const auto in866 = [](std::string_view utf8) { return Encode(Charset::Cp866, Decode(Charset::Utf8, utf8)); };
  WriteFile("tags.txt", in866("Привет\r\nЁлка\r\n"));
  HeadlessMachine m;
  m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│ Привет ")) << m.Row(4); });
  ScriptKeys(m, "{I}{E}");
  m.TypeText("ж");
  ScriptKeys(m, "{ENTER}{^S}{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt", "/CS:CP866"}), 0);
  EXPECT_EQ(ReadFile("tags.txt"), in866("Приветж\r\nЁлка\r\n"));
}

// Another run appends to the file while this one has it open.
TEST(EditRun, TheFileChangedUnderneathIsNeverOverwrittenUnasked) {
  struct Case {
    const char* what;
    const char* answer;  // keys in the dialog
    std::string after;
  };
  // The list holds b after the deletion, and the disk a, b, new. R moves on from keep mine, once
  // to reload and twice to the merge, which adds what came to the file since it was opened but
  // does not bring back the deleted a. In the last case the first Esc leaves the dialog, the
  // second leaves the browser, and n turns down the save.
  const Case cases[] = {
      {"keep mine", "{ENTER}{ESC}", "b\r\n"},
      {"reload theirs", "{R}{ENTER}{ESC}", "a\r\nb\r\nnew\r\n"},
      {"mine plus their new lines", "{R}{R}{ENTER}{ESC}", "b\r\nnew\r\n"},
      {"Esc: nothing written", "{ESC}{ESC}n", "a\r\nb\r\nnew\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile("tags.txt", "a\r\nb\r\n");
    HeadlessMachine m;
    ScriptKeys(m, "{D}");
    m.Then([] { WriteFile("tags.txt", "a\r\nb\r\nnew\r\n"); });
    ScriptKeys(m, "{^S}");
    m.Then([&] { EXPECT_TRUE(ScreenShows(m, "The file changed on disk")) << m.Screen(); });
    ScriptKeys(m, c.answer);
    EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
    EXPECT_TRUE(m.ScriptDone());
    EXPECT_EQ(ReadFile("tags.txt"), c.after);
  }
}

// The second change comes while the first question is still open, so the answer is out of date and
// the save has to look at the file again before writing. Merging twice must bring new in once, not
// twice.
TEST(EditRun, AFileThatChangesAgainWhileTheDialogWaitsIsAskedAboutAgain) {
  TempDir dir;
  WriteFile("tags.txt", "a\r\nb\r\n");
  HeadlessMachine m;
  ScriptKeys(m, "{D}");
  m.Then([] { WriteFile("tags.txt", "a\r\nb\r\nnew\r\n"); });
  ScriptKeys(m, "{^S}");
  m.Then([] { WriteFile("tags.txt", "a\r\nb\r\nnew\r\nnewer\r\n"); });
  ScriptKeys(m, "{R}{R}{ENTER}");
  m.Then([&] { EXPECT_TRUE(ScreenShows(m, "The file changed on disk")) << m.Screen(); });
  ScriptKeys(m, "{R}{R}{ENTER}{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("tags.txt"), "b\r\nnew\r\nnewer\r\n");
}

// The new text goes to a temporary file that then takes the old one's name, so a failure at any of
// the four steps must leave tags.txt as it was.
TEST(EditRun, ASaveThatFailsPartWayLeavesTheOldFileWholeAndTheEditsInTheList) {
  for (const FileOp failing : {FileOp::Create, FileOp::Write, FileOp::Flush, FileOp::Rename}) {
    SCOPED_TRACE(FileOpName(failing));
    TempDir dir;
    WriteFile("tags.txt", "a\r\nb\r\n");
    HeadlessMachine m;
    bool fail = false;
    // Gives an errno for the call to fail with, or 0 to let it through. The name test limits the
    // failure to the temporary file, so calls on tags.txt itself still work.
    m.Files().inject = [&](FileOp op, const std::string& path) {
      return fail && op == failing && path.find(".tmp") != std::string::npos ? ENOSPC : 0;
    };
    // A rename has two names, so the path is not looked at here and the result doesn't depend on
    // which one the hook is given.
    if (failing == FileOp::Rename) {
      m.Files().inject = [&](FileOp op, const std::string&) { return fail && op == FileOp::Rename ? ENOSPC : 0; };
    }
    ScriptKeys(m, "{D}");
    m.Then([&] { fail = true; });
    ScriptKeys(m, "{^S}");
    // Runs while the notice is up: the old file must be whole and the temporary one gone by then.
    // Clearing fail at the end lets the second save succeed.
    m.Then([&] {
      EXPECT_TRUE(ScreenShows(m, "Can't save the file")) << m.Screen();
      EXPECT_EQ(ReadFile("tags.txt"), "a\r\nb\r\n");
      EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "a temporary file left";
      fail = false;
    });
    // The notice goes with a key; the list still has its change, and saving now works.
    ScriptKeys(m, "{ENTER}{ESC}y");
    EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
    EXPECT_TRUE(m.ScriptDone());
    EXPECT_EQ(ReadFile("tags.txt"), "b\r\n");
  }
}

TEST(EditRun, EnterCopiesAndF6MovesToAnotherFileOfTheList) {
  TempDir dir;
  WriteFile("tags.txt", "a\r\nb\r\nc\r\n");
  WriteFile("fun.txt", "old\r\n");
  HeadlessMachine m;
  ScriptKeys(m, "{ENTER}");
  m.Then([&] { EXPECT_TRUE(ScreenShows(m, "Copy to:")) << m.Screen(); });
  // Copy a to the second /F: file; then mark b and c and move them to the first.
  // (Left does nothing here: the checks run once the status line is drawn.)
  ScriptKeys(m, "{DN}{ENTER}{L}");
  m.Then([&] { EXPECT_TRUE(Shows(m, 24, "Lines copied")) << m.Row(24); });
  // Down goes to b, and Space marks it and moves to c, so the second Space marks c without another
  // Down. F6 then offers the same choice of files, where Enter takes the first, fun.txt. The move
  // takes the lines off this list, and tags.txt loses them with the save that follows.
  ScriptKeys(m, "{DN}{SP}{SP}{F6}{ENTER}{^S}{L}");
  m.Then([&] { EXPECT_TRUE(Shows(m, 24, "File saved")) << m.Row(24); });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt", "/F:\"fun.txt\"", "/F:\"other.txt\""}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("other.txt"), "a\r\n");
  EXPECT_EQ(ReadFile("fun.txt"), "old\r\nb\r\nc\r\n");
  EXPECT_EQ(ReadFile("tags.txt"), "a\r\n");
}

TEST(EditRun, WithNoOtherFileCopyAndMoveSayHowToNameOne) {
  TempDir dir;
  WriteFile("tags.txt", "a\r\n");
  HeadlessMachine m;
  for (const char* key : {"{ENTER}", "{F6}"}) {
    ScriptKeys(m, key);
    m.Then([&] { EXPECT_TRUE(ScreenShows(m, "/F:")) << m.Screen(); });
    // Closes the message, so that the next key reaches the list again; the last Esc below leaves
    // the browser.
    ScriptKeys(m, "{ESC}");
  }
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("tags.txt"), "a\r\n");
}

TEST(MessageRun, EnterSavesEveryMarkedLineAtOnce) {
  TempDir dir;
  WriteFile("msg.txt", "... one\r\n... two\r\n... three\r\n * Origin: far (1:2/3)\r\n");
  HeadlessMachine m;
  ScriptKeys(m, "{SP}{DN}{SP}{ENTER}");
  // Read while the browser is still open, so the lines must be in the file by then, without the
  // "... " they had in the message.
  m.Then([&] { EXPECT_EQ(ReadFile("out.txt"), "one\r\nthree\r\n"); });
  ScriptKeys(m, "{^Z}");
  m.Then([&] { EXPECT_TRUE(Shows(m, 4, "│ one ")) << m.Row(4); });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
}

TEST(MessageRun, DelTakesMarkedLinesOfBothGroupsAndCtrlZBringsThemBackInPlace) {
  TempDir dir;
  WriteFile("msg.txt", "... one\r\n... two\r\n * Origin: far (1:2/3)\r\n * Origin: near (1:2/4)\r\n");
  HeadlessMachine m;
  // Mark "two" and "far" (Space moves on, past the separator), then Del.
  ScriptKeys(m, "{DN}{SP}{SP}{D}");
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ one ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "TagLines")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "│ near ")) << m.Row(6);
  });
  // One Ctrl-Z puts both lines back on their own sides of the separator. Home follows because an
  // undo draws the window from a restored line, which would leave "one" out of sight.
  ScriptKeys(m, "{^Z}{H}");
  m.Then([&] {
    EXPECT_TRUE(Shows(m, 4, "│ one ")) << m.Row(4);
    EXPECT_TRUE(Shows(m, 5, "│ two ")) << m.Row(5);
    EXPECT_TRUE(Shows(m, 6, "TagLines")) << m.Row(6);
    EXPECT_TRUE(Shows(m, 7, "│ far ")) << m.Row(7);
    EXPECT_TRUE(Shows(m, 8, "│ near ")) << m.Row(8);
  });
  ScriptKeys(m, "{ESC}");
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
}

}  // namespace
}  // namespace kestro::test
