// What a save leaves of the tagline file around the lines it adds: the end-of-file mark
// after a failed append, every line's own end after "Keep the 1st", GoldED+'s index gone,
// and nothing written when the user gives up waiting for another run's lock.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

#include "browser/saving.h"
#include "browser/saving_fixture.h"
#include "platform/dos_files.h"
#include "platform/fatal.h"
#include "platform/file_lock.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

TEST_F(SavingTest, FailedAppendPutsBackTheEndOfFileMark) {
  for (const std::string old : {"one\r\ntwo\r\n\x1A", "one\r\n\x1A\x1A\x1A", "no end\x1A"}) {
    for (bool group : {false, true}) {
      SCOPED_TRACE(old + (group ? " Ctrl-Enter" : " Enter"));
      Fresh();
      WriteFile(TagsPath(), old);
      List({"new line", "another"}, {});
      Show(1);
      machine.Files().inject = [](FileOp op, const std::string&) { return op == FileOp::Write ? ENOSPC : 0; };
      EXPECT_THROW(group ? SaveAllLines(*run) : SaveLine(*run), FatalError);
      EXPECT_EQ(ReadFile(TagsPath()), old);
    }
  }
}

// A CR alone, then the similar line, then an empty line ended by LF: the lines around the
// one taken out must not run together into one CR LF.
TEST_F(SavingTest, KeepTheFirstKeepsEveryLineWhateverTheMixOfEnds) {
  struct Case {
    std::string old;
    std::string expected;
  };
  const Case cases[] = {
      {"one\r...\n\nthree\r\n", "one\r\n\nthree\r\n... \r\n"},
      {"one\r...\r\n\nthree\n", "one\r\n\nthree\n... \r\n"},
      {"one\r\n...\r\r\n", "one\r\n\r\n... \r\n"},
      {"...\n\none\r", "\none\r... \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    Fresh();
    WriteFile(TagsPath(), c.old);
    run->settings.dedupeDisk = true;
    List({"... "}, {});
    Show(1);
    machine.Key(13);  // Keep the 1st
    SaveLine(*run);
    EXPECT_EQ(ReadFile(TagsPath()), c.expected);
  }
}

// After every kind of write GoldED+'s index of the file is gone, and only a file that can
// be one: a regular file whose size is a whole number of entries.
TEST_F(SavingTest, EveryWriteRemovesGoldedsIndex) {
  enum class Write { Enter, CtrlEnter, KeepFirst };
  for (Write w : {Write::Enter, Write::CtrlEnter, Write::KeepFirst}) {
    SCOPED_TRACE(static_cast<int>(w));
    Fresh();
    WriteFile(TagsPath(), "hello world\r\n");
    WriteFile(dir.path() / "tags.sdx", std::string(12, '\0'));
    run->settings.dedupeDisk = w == Write::KeepFirst;
    List({"Hello World"}, {});
    Show(1);
    if (w == Write::KeepFirst) machine.Key(13);
    w == Write::CtrlEnter ? SaveAllLines(*run) : SaveLine(*run);
    EXPECT_FALSE(fs::exists(dir.path() / "tags.sdx"));
  }
#ifdef _WIN32
  constexpr int Kinds = 2;  // no symbolic links to make
#else
  constexpr int Kinds = 3;
#endif
  for (int kind = 0; kind < Kinds; ++kind) {
    SCOPED_TRACE(kind);
    Fresh();
    if (kind == 0) WriteFile(dir.path() / "tags.sdx", "not an inde");
    if (kind == 1) fs::create_directory(dir.path() / "tags.sdx");
    if (kind == 2) {
      WriteFile(dir.path() / "index", std::string(8, '\0'));
      fs::create_symlink("index", dir.path() / "tags.sdx");
    }
    List({"line"}, {});
    Show(1);
    SaveLine(*run);
    EXPECT_NE(fs::symlink_status(dir.path() / "tags.sdx").type(), fs::file_type::not_found);
  }
  EXPECT_EQ(TaglineIndexPath("/gold/TAGS.TXT"), "/gold/TAGS.sdx");
  EXPECT_EQ(TaglineIndexPath("C:\\GOLD.D\\TAGS"), "C:\\GOLD.D\\TAGS.sdx");
  EXPECT_EQ(TaglineIndexPath("a.b/tags"), "a.b/tags.sdx");
  EXPECT_EQ(TaglineIndexPath(".tags"), ".tags.sdx");
  EXPECT_EQ(TaglineIndexPath("dir/.tags"), "dir/.sdx");
}

// Another run holds the file: after a moment the status line says so, and Esc gives up
// with nothing written and the line still in the list.
TEST_F(SavingTest, EscGivesUpWaitingForAnotherRunsLock) {
  for (bool diskCheck : {false, true}) {
    SCOPED_TRACE(diskCheck);
    Fresh();
    WriteFile(TagsPath(), "hello world\r\n");
    FileLock other(machine.Files());  // another open of the file: as good as another run
    bool busy = true;
    ASSERT_EQ(other.TryTake("tags.txt", busy), 0);
    ASSERT_FALSE(busy);
    run->settings.dedupeDisk = diskCheck;
    List({"a line"}, {});
    Show(1);
    std::string status;
    machine.Then([&] { status = machine.Row(24); }).Key(27);
    SaveLine(*run);
    EXPECT_NE(status.find("File in use: waiting (Esc quits)"), std::string::npos) << status;
    EXPECT_EQ(ReadFile(TagsPath()), "hello world\r\n");
    EXPECT_EQ(Texts(), (Strings{"a line", "--"}));
    EXPECT_EQ(run->undo.undoCount(), 0);
    EXPECT_EQ(machine.Row(24).find("File in use"), std::string::npos);
  }
}

// A saved line longer than GoldED+ keeps (79 bytes, in the file's set) is saved whole,
// and the status line says GoldED+ will cut it.
TEST_F(SavingTest, ALineGoldedWillCutSaysSo) {
  std::string long80;
  for (int i = 0; i < 40; ++i) long80 += "\xD0\x96";
  const std::string long79 = long80.substr(0, 78) + "x";
  for (bool group : {false, true}) {
    for (const std::string& line : {long79, long80}) {
      SCOPED_TRACE(std::to_string(line.size()) + (group ? " Ctrl-Enter" : " Enter"));
      Fresh();
      run->settings.charset = Charset::Utf8;
      List({line}, {});
      Show(1);
      group ? SaveAllLines(*run) : SaveLine(*run);
      EXPECT_EQ(ReadFile(TagsPath()), line + "\r\n");
      EXPECT_EQ(machine.Row(24).find("Saved, but GoldED+ will cut it") != std::string::npos, line.size() > 79)
          << machine.Row(24);
    }
  }
}

#ifndef _WIN32
// Ctrl-Enter of a big group goes out in blocks of whole lines: a run killed between two
// of them leaves the file at the end of a line.
TEST_F(SavingTest, CtrlEnterKilledBetweenBlocksLeavesWholeLines) {
  Strings tags;
  for (int i = 0; i < 20000; ++i) tags.push_back("tagline number " + std::to_string(i) + " of a big group");
  for (int killAt : {2, 3, 5}) {
    SCOPED_TRACE(killAt);
    Fresh();
    WriteFile(TagsPath(), "old\r\n");
    List(tags, {});
    Show(1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      machine.Files().inject = [killAt, writes = 0](FileOp op, const std::string&) mutable {
        if (op == FileOp::Write && ++writes == killAt) ::kill(::getpid(), SIGKILL);
        return 0;
      };
      SaveAllLines(*run);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string now = ReadFile(TagsPath());
    ASSERT_GT(now.size(), 5u);
    EXPECT_EQ(now.substr(now.size() - 2), "\r\n");
    std::string expected = "old\r\n";
    for (const auto& t : tags) {
      if (expected.size() >= now.size()) break;
      expected += t + "\r\n";
    }
    EXPECT_EQ(now, expected.substr(0, now.size()));
    EXPECT_EQ(now.size(), expected.size());
  }
}

// "Keep the 1st" on a file of two names: both names see the new text, written into the
// file itself; and the file's extended attributes stay.
TEST_F(SavingTest, KeepTheFirstKeepsHardLinksAndAttributes) {
  WriteFile(TagsPath(), "one\r\nhello world\r\ntwo\r\n");
  fs::create_hard_link(TagsPath(), dir.path() / "other-name.txt");
  const bool xattrs = ::setxattr(TagsPath().c_str(), "user.kestro-test", "kept", 4, 0) == 0;
  run->settings.dedupeDisk = true;
  List({"Hello World"}, {});
  Show(1);
  machine.Key(13);
  SaveLine(*run);
  const std::string expected = "one\r\ntwo\r\nHello World\r\n";
  EXPECT_EQ(ReadFile(TagsPath()), expected);
  EXPECT_EQ(ReadFile(dir.path() / "other-name.txt"), expected);
  EXPECT_EQ(fs::hard_link_count(TagsPath()), 2u);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("kestro"), std::string::npos) << e.path();
  if (xattrs) {
    char value[8] = {};
    EXPECT_EQ(::getxattr(TagsPath().c_str(), "user.kestro-test", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
  }
  // A file of one name keeps its attributes through the rename too.
  fs::remove(dir.path() / "other-name.txt");
  Fresh();
  WriteFile(TagsPath(), "hello world\r\n");
  if (::setxattr(TagsPath().c_str(), "user.kestro-test", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  run->settings.dedupeDisk = true;
  List({"Hello World"}, {});
  Show(1);
  machine.Key(13);
  SaveLine(*run);
  char value[8] = {};
  EXPECT_EQ(::getxattr(TagsPath().c_str(), "user.kestro-test", value, sizeof value), 4);
}
#endif

}  // namespace
}  // namespace kestro::test
