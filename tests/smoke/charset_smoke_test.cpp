// Kestro in a terminal whose locale is an 8-bit set: its own bytes, lines drawn through
// the terminal's alternate character set, keys read in that set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

using kestro::test::TmuxSession;

const std::string Bin = KESTRO_BIN_DIR;

TEST(CharsetSmoke, ALatin1TerminalGetsItsOwnBytesAndLineDrawing) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string locales = (dir.path() / "locales").string();
  const std::string make = "localedef -i en_US -f ISO-8859-1 " + TmuxSession::Quote(locales + "/en_US.ISO-8859-1") +
                           " >/dev/null 2>&1";
  if (std::system(("mkdir -p " + TmuxSession::Quote(locales) + " && " + make).c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale here (en_US sources or charmap missing)";

  // glibc keeps the search path it builds from LOCPATH for good; a sanitized build would
  // count it as a leak of Kestro's.
  WriteFile(dir.path() / "lsan.supp", "leak:__argz_add_sep\n");
  WriteFile(dir.path() / "golded.msg", "Hello\n... Caf\xE9 cr\xE8me\n * Origin: Stra\xDF" "e (2:5020/1)\n");
  const std::string raw = (dir.path() / "raw.bin").string();
  // The program starts once the pipe is in place, so that it sees the first picture.
  const std::string command = "cd " + TmuxSession::Quote(dir.path().string()) +
                              " && while [ ! -e piped ]; do sleep 0.05; done && env LOCPATH=" +
                              TmuxSession::Quote(locales) + " LANG=en_US.ISO-8859-1 LC_ALL=en_US.ISO-8859-1 LSAN_OPTIONS=suppressions=lsan.supp " + Bin +
                              "/kestro tags.txt golded.msg /CS:LATIN-1; echo EXIT-$?; sleep 30";
  TmuxSession t(command);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.PipeTo(raw));
  WriteFile(dir.path() / "piped", "");
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(raw).find("Caf\xE9 cr\xE8me") != std::string::npos; }))
      << ReadFile(raw);
  const std::string shown = ReadFile(raw);
  EXPECT_NE(shown.find("Stra\xDF" "e"), std::string::npos);
  EXPECT_EQ(shown.find("\xE2\x94"), std::string::npos) << "no UTF-8 line drawing";
  EXPECT_NE(shown.find("\x1b(0lqqq"), std::string::npos) << "the frame through smacs and acsc";
  EXPECT_NE(t.Capture().find("TagLines"), std::string::npos) << t.Capture();

  // A Latin-1 é typed at the end of the first line, then the line saved.
  t.SendKeys({"IC", "End"});
  t.SendBytes({"20", "e9"});
  t.SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "tags.txt") == "Caf\xE9 cr\xE8me \xE9\r\n"; }))
      << ReadFile(dir.path() / "tags.txt");
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

// A locale that is not installed still names the terminal's set at its end.
TEST(CharsetSmoke, AnUninstalledLocaleStillNamesTheTerminalsSet) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // Привет in KOI8-R, and a line of CP866 box drawing in the same message read as KOI8-R's.
  WriteFile(dir.path() / "golded.msg", "Hello\n... \xF0\xD2\xC9\xD7\xC5\xD4\n");
  const std::string raw = (dir.path() / "raw.bin").string();
  const std::string command = "cd " + TmuxSession::Quote(dir.path().string()) +
                              " && while [ ! -e piped ]; do sleep 0.05; done && env -u LC_ALL -u LC_CTYPE "
                              "LANG=ru_RU.KOI8-R " + Bin + "/kestro tags.txt golded.msg /CS:KOI8-R; echo EXIT-$?; sleep 30";
  TmuxSession t(command);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.PipeTo(raw));
  WriteFile(dir.path() / "piped", "");
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(raw).find("TagLines") != std::string::npos; })) << ReadFile(raw);
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(raw).find("\xF0\xD2\xC9\xD7\xC5\xD4") != std::string::npos; }))
      << "the message's own KOI8-R bytes";
  EXPECT_EQ(ReadFile(raw).find("\xD0\x9F"), std::string::npos) << "no UTF-8";
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

}  // namespace
}  // namespace kestro::test
