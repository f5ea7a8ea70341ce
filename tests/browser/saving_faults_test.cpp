// A file that vanished, became read-only or sits on a full disk during the run: the save
// ends the run on the fatal-error path and the output file keeps every byte it had.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/saving.h"
#include "browser/saving_fixture.h"
#include "driver/driver.h"
#include "platform/fatal.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::WriteFile;

bool IsTemp(const std::string& host) { return host.find(".kestro-") != std::string::npos; }

#ifdef _WIN32
#define TEMP_BESIDE ".\\.kestro-"
#else
#define TEMP_BESIDE "./.kestro-"
#endif

struct Fault {
  const char* name;
  FileOp op;
  bool onTemp;  // the temporary file, else the output file
  int err;
  int skip;     // matching calls let through first
  int code;
  std::string place;  // the place starts with this
};

class SavingFaultTest : public SavingTest {
 protected:
  // Makes the matching operation fail once `skip` matching calls went through.
  void Inject(const Fault& f) {
    auto calls = std::make_shared<int>(0);
    machine.Files().inject = [f, calls](FileOp op, const std::string& host) {
      if (op != f.op || IsTemp(host) != f.onTemp) return 0;
      return (*calls)++ >= f.skip ? f.err : 0;
    };
  }

  void ExpectFatal(const Fault& f) {
    try {
      SaveLine(*run);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, f.code);
      EXPECT_EQ(e.place.substr(0, f.place.size()), f.place) << e.place;
    }
  }
};

TEST_F(SavingFaultTest, FailedRewriteLeavesTheOldFileWhole) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line number " + std::to_string(i) + " of the tagline file\r\n";
  big += "the similar one\r\n" + std::string(300, 'L') + "\n";
  const Fault faults[] = {
      {"open", FileOp::Open, false, EACCES, 0, 5, "open tags.txt"},
      {"create temp", FileOp::Create, true, ENOSPC, 0, 101, "create tags.txt"},
      {"read", FileOp::Read, false, EIO, 0, 100, "read tags.txt"},
      {"read later", FileOp::Read, false, EIO, 1, 100, "read tags.txt"},
      {"write", FileOp::Write, true, ENOSPC, 0, 101, "write tags.txt"},
      {"write later", FileOp::Write, true, ENOSPC, 2, 101, "write tags.txt"},
      {"flush", FileOp::Flush, true, EIO, 0, 101, "flush tags.txt"},
      {"close temp", FileOp::Close, true, EIO, 0, 103, "close tags.txt"},
      {"close output", FileOp::Close, false, EIO, 0, 103, "close tags.txt"},
      {"rename", FileOp::Rename, false, EXDEV, 0, 17, "rename tags.txt"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    Fresh();
    WriteFile(TagsPath(), big);
    run->settings.dedupeDisk = true;
    List({"The Similar One!"}, {});
    Show(1);
    // The check reads the file unharmed; the fault strikes once "Keep the 1st" is chosen.
    machine.Then([&] { Inject(f); }).Key(13);
    ExpectFatal(f);
    machine.Files().inject = nullptr;
    EXPECT_EQ(ReadFile(TagsPath()), big);
    EXPECT_TRUE(OnlyTagsFileLeft());
    EXPECT_EQ(Texts(), (Strings{"The Similar One!", "--"}));
    EXPECT_EQ(run->undo.undoCount(), 0);
  }
}

TEST_F(SavingFaultTest, TempFileThatCannotBeErasedIsAllThatStays) {
  WriteFile(TagsPath(), "keep me\r\n");
  run->settings.dedupeDisk = true;
  List({"Keep me"}, {});
  Show(1);
  machine.Then([&] {
    machine.Files().inject = [](FileOp op, const std::string&) {
      return op == FileOp::Rename ? EACCES : op == FileOp::Erase ? EACCES : 0;
    };
  }).Key(13);
  EXPECT_THROW(SaveLine(*run), FatalError);
  EXPECT_EQ(ReadFile(TagsPath()), "keep me\r\n");
  int temps = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (IsTemp(e.path().string())) {
      ++temps;
      EXPECT_EQ(ReadFile(e.path()), "Keep me\r\n");
    }
  EXPECT_EQ(temps, 1);
}

TEST_F(SavingFaultTest, FailedAppendLeavesTheFileAsItWas) {
  const Fault faults[] = {
      {"open", FileOp::Open, false, EACCES, 0, 5, "open tags.txt"},
      {"open, read-only file system", FileOp::Open, false, EROFS, 0, 5, "open tags.txt"},
      {"write", FileOp::Write, false, ENOSPC, 0, 101, "write tags.txt"},
      {"close", FileOp::Close, false, EIO, 0, 103, "close tags.txt"},
  };
  for (bool dedupe : {false, true}) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(f.name) + (dedupe ? ", disk check on" : ""));
      Fresh();
      WriteFile(TagsPath(), "old line\r\nno line end");
      run->settings.dedupeDisk = dedupe;
      List({"new line"}, {});
      Show(1);
      // With the check on, the read-only pass runs first and must not trip the fault.
      Fault late = f;
      if (dedupe && (f.op == FileOp::Open || f.op == FileOp::Close)) late.skip = 1;
      Inject(late);
      ExpectFatal(f);
      machine.Files().inject = nullptr;
      EXPECT_EQ(ReadFile(TagsPath()), "old line\r\nno line end");
      EXPECT_EQ(Texts(), (Strings{"new line", "--"}));
      EXPECT_EQ(run->undo.undoCount(), 0);
    }
  }
}

TEST_F(SavingFaultTest, VanishedOutputFile) {
  for (bool dedupe : {false, true}) {
    SCOPED_TRACE(dedupe ? "disk check on" : "disk check off");
    Fresh();
    std::filesystem::remove(TagsPath());
    run->settings.dedupeDisk = dedupe;
    List({"a line"}, {});
    Show(1);
    ExpectFatal({"", FileOp::Open, false, 0, 0, 2, "open tags.txt"});
    EXPECT_FALSE(std::filesystem::exists(TagsPath()));
    EXPECT_TRUE(OnlyTagsFileLeft());
  }
}

TEST_F(SavingFaultTest, ReadFailureDuringTheCheck) {
  WriteFile(TagsPath(), "one\r\n");
  run->settings.dedupeDisk = true;
  List({"two"}, {});
  Show(1);
  Inject({"", FileOp::Read, false, EIO, 0, 0, ""});
  ExpectFatal({"", FileOp::Read, false, EIO, 0, 100, "read tags.txt"});
  EXPECT_EQ(ReadFile(TagsPath()), "one\r\n");
}

// A disk that fills up in the middle of the line: the part that got written is taken back.
TEST_F(SavingFaultTest, HalfWrittenLineIsTakenBack) {
  const std::string old = "old line\r\n";
  WriteFile(TagsPath(), old);
  List({"a line that does not fit"}, {});
  Show(1);

#ifdef _WIN32
  // Windows has no file size limit: the disk fills up after the first five bytes.
  machine.Files().inject = [](FileOp op, const std::string& host) {
    if (op != FileOp::Write) return 0;
    std::ofstream(host, std::ios::binary | std::ios::app) << "a lin";
    return ENOSPC;
  };
#else
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = old.size() + 5;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
#endif
  int code = 0;
  try {
    SaveLine(*run);
  } catch (const FatalError& e) {
    code = e.code;
  }
#ifndef _WIN32
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
#endif

  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReadFile(TagsPath()), old);
}

// The whole run: the full disk during a save ends the program with its runtime error,
// the terminal given back first, the tagline file as it was.
TEST(SavingFatalRun, FullDiskDuringASaveEndsTheRun) {
  test::TempDir dir;
  HeadlessMachine machine;
  WriteFile(dir.path() / "tags.txt", "kept\r\n");
  WriteFile(dir.path() / "msg.txt", "Hello\n... A new tagline\n");
  machine.Then([&] {
    machine.Files().inject = [](FileOp op, const std::string& host) {
      return op == FileOp::Write && host == "tags.txt" ? ENOSPC : 0;
    };
  }).Key(13);
  EXPECT_EQ(RunKestro(machine, {"tags.txt", "msg.txt"}), 101);
  EXPECT_TRUE(machine.restored);
  EXPECT_FALSE(machine.fullScreen);
  EXPECT_NE(machine.stderrBytes.find("Runtime error 101 at write tags.txt"), std::string::npos) << machine.stderrBytes;
  EXPECT_EQ(ReadFile(dir.path() / "tags.txt"), "kept\r\n");
}

}  // namespace
}  // namespace kestro::test
