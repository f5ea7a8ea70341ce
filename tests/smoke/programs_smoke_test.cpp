// The two programs as users run them: in a real terminal (tmux), on real files.
#include <gtest/gtest.h>

#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using test::TmuxSession;

// Runs kestro and kestro-install as shell commands in tmux, in a temporary directory that holds
// the files each test prepares. InDir makes the shell print EXIT- and the status, which tells a
// test that the program has ended. Screens are captured from tmux, while saved files and
// redirected streams are read from the directory. Before a key is sent, a test waits for the text
// or file content that shows the program has got that far.
const std::string Bin = KESTRO_BIN_DIR;

class ProgramsSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Runs the command in dir, then reports its exit code on the normal screen.
  std::string InDir(const std::string& command) const {
    // The semicolon makes EXIT- appear after a failure too. $? belongs to the last program in
    // command, so a test may put an echo in front but nothing behind without losing the status.
    // The sleep keeps the final screen there to be captured.
    return "cd " + TmuxSession::Quote(dir.path().string()) + " && " + command + "; echo EXIT-$?; sleep 30";
  }
  TempDir dir;
};

TEST_F(ProgramsSmoke, KestroSavesALineAndGivesTheScreenBack) {
  // The byte 0x82 is é in CP437, the character expected on the screen below.
  WriteFile(dir.path() / "golded.msg",
            "Hello All!\n\n... First tagline\n... Caf\x82 au lait\n--- GoldED+/LNX\n * Origin: Test Point (2:5020/1.2)\n");
  TmuxSession t(InDir("echo BEFORE; " + Bin + "/kestro tags.txt golded.msg"));
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("Café au lait")) << t.Capture();
  EXPECT_NE(t.Capture().find("Test Point"), std::string::npos);
  EXPECT_NE(t.Capture().find("F1 Help"), std::string::npos);

  t.SendKeys({"Down", "Enter"});  // the second tagline goes to the file
  // The saved line keeps the message's own byte 0x82 rather than the UTF-8 shown on the screen,
  // and ends in CR LF although the message has bare LF.
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "tags.txt") == "Caf\x82 au lait\r\n"; }))
      << ReadFile(dir.path() / "tags.txt");
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
  EXPECT_NE(t.Capture().find("BEFORE"), std::string::npos) << "the user's screen is back";
}

TEST_F(ProgramsSmoke, KestroReportsAMissingMessageAndWaitsForAKey) {
  // The status is echoed here because the one InDir prints afterwards is that of cat.
  TmuxSession t(InDir(Bin + "/kestro tags.txt nothing.msg 2>err.txt; echo EXIT-$?; cat err.txt"));
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "err.txt").find("finish>") != std::string::npos; }));
  EXPECT_EQ(ReadFile(dir.path() / "err.txt"), "\n\nERROR:    File not found nothing.msg (No such file or directory)\n\n<press any key to finish>\n\n");
  EXPECT_EQ(t.Capture().find("EXIT-"), std::string::npos);  // the key is read from the terminal
  t.SendKeys({"x"});
  ASSERT_TRUE(t.WaitForText("EXIT-1")) << t.Capture();
}

// What goes where, and the exit codes, as a shell sees them.
TEST_F(ProgramsSmoke, KestroStreamsAndExitCodes) {
  WriteFile(dir.path() / "golded.msg", "... A tagline\n... Another\n");
  // The environment text goes directly before the program's path, so one that is not empty ends in
  // a space. An empty out or err means that the stream must stay empty.
  struct Case {
    std::string environment, args, status, out, err;
  };
  const Case cases[] = {
      {"", "/?", "0", "Use:  kestro  <output>  <source>", ""},
      {"", "--help", "0", "Usage: kestro OUTPUT MESSAGE", ""},
      {"", "-V", "0", "kestro 2.2\n", ""},
      {"", "tags.txt", "2", "", "Use:  kestro  <output>  <source>"},
      {"TERM=dumb ", "tags.txt golded.msg", "1", "",
       "kestro: needs a terminal with cursor addressing: TERM=dumb has none (no cup in its terminfo entry)\n"},
      {"env -u TERM ", "tags.txt golded.msg", "1", "", "kestro: needs a terminal with cursor addressing: TERM is not set\n"},
  };
  for (const Case& c : cases) {
    const std::string command = c.environment + Bin + "/kestro " + c.args;
    // Every case gets a new session but shares the directory; the redirections empty both files
    // again, so nothing is left from the case before.
    TmuxSession t(InDir(command + " >out.txt 2>err.txt"));
    ASSERT_TRUE(t.started());
    // Waits for any status, so that a wrong one is reported by the next check together with the
    // screen.
    ASSERT_TRUE(t.WaitForText("EXIT-")) << command << "\n" << t.Capture();
    EXPECT_NE(t.Capture().find("EXIT-" + c.status), std::string::npos) << command << "\n" << t.Capture();
    const std::string out = ReadFile(dir.path() / "out.txt"), err = ReadFile(dir.path() / "err.txt");
    if (c.out.empty()) EXPECT_EQ(out, "") << command; else EXPECT_NE(out.find(c.out), std::string::npos) << out;
    // The usage text is only looked for within the stream, while other errors must match it in
    // full.
    if (c.err.starts_with("Use")) EXPECT_NE(err.find(c.err), std::string::npos) << err; else EXPECT_EQ(err, c.err) << command;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tags.txt"));  // no run went as far as the files
}

// --dir everywhere: the user's own GoldED+ (in ~/.golded/, or named by GOLDED) comes
// before the current directory in the search.
TEST_F(ProgramsSmoke, InstallWithoutCursorAddressingWritesPlainLines) {
  // Utility 1 and the key @F1 are already taken, so the installer has to go on to number 2 and
  // @F2.
  WriteFile(dir.path() / "golded.conf", "EXTERNUTIL 1 /usr/bin/true\n");
  WriteFile(dir.path() / "goldkeys.cfg", "@F1 ExternUtil01\n");
  TmuxSession t(InDir("TERM=dumb " + Bin + "/kestro-install --dir . >out.txt 2>err.txt"));
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
  EXPECT_EQ(ReadFile(dir.path() / "err.txt"), "");
  const std::string out = ReadFile(dir.path() / "out.txt");
  // rfind from position 0 can match only at the very start, so nothing may be printed before this
  // heading.
  EXPECT_EQ(out.rfind("Installation of Kestro v2.2\n  Keys: ALT-F2 (@F2): Kestro on the message", 0), 0u) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape sequences: " << out;
  // The line breaks at both ends make this match a whole line and not a part of one.
  EXPECT_NE(ReadFile(dir.path() / "golded.conf").find("\nEXTERNUTIL 2 -KeepCtrl " + Bin + "/kestro @path @file\n"),
            std::string::npos);
}

TEST_F(ProgramsSmoke, InstallHooksKestroIntoGoldedAndGivesTheTerminalBack) {
  WriteFile(dir.path() / "golded.conf", "EXTERNUTIL 1 /usr/bin/true\n");
  WriteFile(dir.path() / "goldkeys.cfg", "@F1 ExternUtil01\n");
  TmuxSession t(InDir("echo BEFORE; " + Bin + "/kestro-install --dir ."));
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("Press any key to continue...")) << t.Capture();
  // The existing @F1 line leaves ALT-F1 out of the keys offered.
  EXPECT_NE(t.Capture().find("Found: ALT-F2, ALT-F3, ALT-F4"), std::string::npos) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("Press any key to finish")) << t.Capture();
  EXPECT_NE(t.Capture().find("NOTES"), std::string::npos) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
  const std::string screen = t.Capture();
  EXPECT_NE(screen.find("BEFORE"), std::string::npos) << "the user's screen is back:\n" << screen;
  EXPECT_EQ(screen.find("▒"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Keys: ALT-F2 (@F2)"), std::string::npos) << screen;
  // The whole file is compared: the user's line stays first and unchanged, and the three new keys
  // take utilities 02 to 04, after the 01 in use.
  EXPECT_EQ(ReadFile(dir.path() / "goldkeys.cfg"),
            "@F1 ExternUtil01\n\n; ALT-F2 : Run Kestro on actual message\n;\n@F2 ExternUtil02\n"
            "\n; ALT-F3 : Run Kestro on its tagline file\n;\n@F3 ExternUtil03\n"
            "\n; ALT-F4 : Run Kestro on the whole area\n;\n@F4 ExternUtil04\n");
  EXPECT_NE(ReadFile(dir.path() / "golded.conf").find("\nEXTERNUTIL 2 -KeepCtrl " + Bin + "/kestro @path @file\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kestro::test
