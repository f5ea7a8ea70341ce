// "Keep the 1st" replaces the tagline file: what it must keep of the old one (owner,
// group, line ends), which file it may replace, and what it leaves behind when it dies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/saving.h"
#include "browser/saving_fixture.h"
#include "platform/fatal.h"
#include "platform/host_files.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class RewriteTest : public SavingTest {
 protected:
  // A list whose first line is similar to the file's "hello world"; `duringDialog` runs
  // while the dialog waits, then Enter picks "Keep the 1st".
  void KeepFirst(const std::function<void()>& duringDialog = [] {}) {
    run->settings.dedupeDisk = true;
    List({"Hello World"}, {});
    Show(1);
    machine.Then(duringDialog).Key(13);
  }
  static const std::string Old;
  static const std::string New;
};
const std::string RewriteTest::Old = "one\r\nhello world\r\ntwo\r\n";
const std::string RewriteTest::New = "one\r\ntwo\r\nHello World\r\n";

#ifndef _WIN32  // owners, symbolic links and signals are POSIX rules
TEST_F(RewriteTest, KeepsOwnerAndGroup) {
  WriteFile(TagsPath(), Old);
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (::geteuid() == 0) {
    uid = 65534;  // a file of another user, rewritten by root
    gid = 65534;
  } else {
    std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
    ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (gid_t g : groups)
      if (g != gid) gid = g;
    if (gid == ::getegid()) GTEST_SKIP() << "needs root or a second group";
  }
  ASSERT_EQ(::chown(TagsPath().c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(TagsPath().c_str(), 0640), 0);
  KeepFirst();
  SaveLine(*run);
  EXPECT_EQ(ReadFile(TagsPath()), New);
  struct stat st {};
  ASSERT_EQ(::stat(TagsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file put in the file's place while the dialog waited is looked at afresh: it holds
// no similar line, so the line is appended to it, and the file read before is left
// alone. One swapped in at the last moment, under the lock, is not replaced.
TEST_F(RewriteTest, ReplacesOnlyTheFileItRead) {
  struct Case {
    const char* name;
    bool startAsLink;  // tags.txt is a link to real.txt from the start
    std::function<void(const fs::path& tags)> swap;
    bool atRename;     // the swap happens at the last moment, not during the dialog
  };
  auto toLink = [](const fs::path& tags) {
    fs::remove(tags);
    fs::create_symlink("other.txt", tags);
  };
  auto toOtherFile = [](const fs::path& tags) {  // as an editor saves it
    WriteFile(tags.string() + ".new", "someone else's file\r\n");
    fs::rename(tags.string() + ".new", tags);
  };
  const Case cases[] = {
      {"a link swapped in during the dialog", false, toLink, false},
      {"another file put there during the dialog", false, toOtherFile, false},
      {"a link swapped in just before the rename", false, toLink, true},
      {"a link turned elsewhere during the dialog", true, toLink, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteFile(dir.path() / "other.txt", "other\r\n");
    const fs::path read = c.startAsLink ? dir.path() / "real.txt" : TagsPath();
    if (c.startAsLink) {
      fs::remove(TagsPath());
      fs::create_symlink("real.txt", TagsPath());
    }
    WriteFile(read, Old);
    if (c.atRename) {
      KeepFirst([&] {
        machine.Files().inject = [&](FileOp op, const std::string&) {
          if (op == FileOp::Rename) c.swap(TagsPath());
          return 0;
        };
      });
    } else {
      KeepFirst([&] { c.swap(TagsPath()); });
    }
    bool fatal = false;
    try {
      SaveLine(*run);
    } catch (const FatalError& e) {
      fatal = true;
      EXPECT_EQ(e.code, 5);
      EXPECT_NE(e.place.find("tags.txt"), std::string::npos) << e.place;
    }
    EXPECT_EQ(fatal, c.atRename);
    const std::string added = c.atRename ? "" : "Hello World\r\n";
    if (fs::is_symlink(TagsPath())) {
      EXPECT_EQ(ReadFile(dir.path() / "other.txt"), "other\r\n" + added);
    } else {
      EXPECT_EQ(ReadFile(TagsPath()), "someone else's file\r\n" + added);
    }
    if (c.startAsLink) {
      EXPECT_EQ(ReadFile(read), Old);
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".kestro-"), std::string::npos) << e.path();
  }
}

// A rewrite ended by a signal from outside takes its temporary file with it.
TEST_F(RewriteTest, TerminationSignalsRemoveTheTemporaryFile) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  big += "hello world\r\n";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Fresh();
    WriteFile(TagsPath(), big);
    KeepFirst([&] {
      // The signal arrives in the middle of writing the temporary file.
      machine.Files().inject = [sig, writes = 0](FileOp op, const std::string& host) mutable {
        if (op == FileOp::Write && host.find("/.kestro-") != std::string::npos && ++writes == 2) ::raise(sig);
        return 0;
      };
    });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        SaveLine(*run);
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(ReadFile(TagsPath()), big);
    EXPECT_TRUE(OnlyTagsFileLeft());
  }
}

#endif

// Only a provable leftover goes: a file named for its own identity, this user's, of one
// name, that no live run holds locked. A user's file of a leftover's name, a live run's
// file (its lock held from another open) and everything that is no plain file stay.
TEST_F(RewriteTest, OnlyProvableLeftoversAreRemoved) {
  auto marked = [&](const std::string& file) {
    host::FileId id;
    EXPECT_EQ(host::IdentityAt((dir.path() / file).string(), false, id), 0);
    char name[80];
    std::snprintf(name, sizeof name, ".kestro-%llx-%llx.tmp", id.device, id.inode);
    return std::string(name);
  };
  auto make = [&](const std::string& file) {
    WriteFile(dir.path() / file, "leftover");
    const std::string name = marked(file);
    fs::rename(dir.path() / file, dir.path() / name);
    return name;
  };
  const std::string dead = make("a");
  const std::string alive = make("b");
  int held = -1;
  ASSERT_EQ(host::Open((dir.path() / alive).string(), host::OpenMode::Read, held), 0);
  bool busy = true;
  ASSERT_EQ(host::TryLock(held, busy), 0);
  ASSERT_FALSE(busy);
  // Named like a leftover of an older run, or claiming another file's identity.
  const std::string usersOwn = ".kestro-4242-0123abcd.tmp";
  WriteFile(dir.path() / usersOwn, "my taglines");
  WriteFile(dir.path() / "c", "x");
  const std::string wrongName = marked("c");
  WriteFile(dir.path() / "d", "x");
  fs::rename(dir.path() / "d", dir.path() / wrongName);
  std::vector<std::string> kept = {alive, usersOwn, wrongName, "c"};
#ifndef _WIN32
  // A link with a marked name (its target's identity or its own), a FIFO, a file of two names.
  WriteFile(dir.path() / "target", "x");
  fs::create_symlink("target", dir.path() / "link");
  const std::string linkAsTarget = marked("target");
  fs::rename(dir.path() / "link", dir.path() / linkAsTarget);
  fs::create_symlink("target", dir.path() / "link2");
  const std::string linkAsItself = marked("link2");
  fs::rename(dir.path() / "link2", dir.path() / linkAsItself);
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const std::string fifo = marked("fifo");
  fs::rename(dir.path() / "fifo", dir.path() / fifo);
  const std::string twoNames = make("e");
  fs::create_hard_link(dir.path() / twoNames, dir.path() / "second");
  for (const std::string& k : {linkAsTarget, linkAsItself, fifo, twoNames, std::string("second"), std::string("target")})
    kept.push_back(k);
#endif
  WriteFile(TagsPath(), Old);
  KeepFirst();
  SaveLine(*run);
  host::Close(held);
  EXPECT_EQ(ReadFile(TagsPath()), New);
  EXPECT_FALSE(fs::exists(dir.path() / dead));
  for (const std::string& k : kept) EXPECT_TRUE(fs::symlink_status(dir.path() / k).type() != fs::file_type::not_found) << k;
}

// Ctrl-Enter writes the group in one open, the same bytes as one Enter after another;
// a failure leaves the file and the list as they were.
TEST_F(SavingTest, CtrlEnterWritesTheGroupInOneOpen) {
  Strings tags;
  for (int i = 0; i < 300; ++i) tags.push_back("tag " + std::to_string(i));
  std::string expected = "old\r\nno end\r\n";
  for (const auto& t : tags) expected += t + "\r\n";
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "write fails" : "all goes well");
    Fresh();
    WriteFile(TagsPath(), "old\r\nno end");
    run->settings.dedupeDisk = true;
    List(tags, {"origin"});
    Show(3);
    int opens = 0;
    machine.Files().inject = [&](FileOp op, const std::string&) {
      if (op == FileOp::Open) ++opens;
      return fail && op == FileOp::Write ? ENOSPC : 0;
    };
    if (fail) {
      EXPECT_THROW(SaveAllLines(*run), FatalError);
      machine.Files().inject = nullptr;
      EXPECT_EQ(ReadFile(TagsPath()), "old\r\nno end");
      EXPECT_EQ(Texts().size(), tags.size() + 2);
      EXPECT_EQ(run->undo.undoCount(), 0);
      continue;
    }
    SaveAllLines(*run);
    EXPECT_EQ(opens, 2);  // the lock's and the append's
    EXPECT_EQ(ReadFile(TagsPath()), expected);
    EXPECT_EQ(Texts(), (Strings{"--", "origin"}));
    EXPECT_TRUE(run->settings.dedupeDisk);
  }
}

}  // namespace
}  // namespace kestro::test
