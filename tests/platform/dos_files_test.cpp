/*
 * Checks reading and writing text files by DOS rules, in a temporary folder for each test. Reading
 * takes CR, LF or CR LF as a line end and stops at Ctrl-Z. Appending first removes such marks from
 * the end of the file. A rewrite goes to a temporary file beside the target, is closed, and is
 * then renamed over it. DosFiles resolves the names and can be given a function that makes an
 * operation fail.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> ReadAll(DosFiles& files, const std::string& path, size_t max = 255) {
  TextReader r(files);
  EXPECT_EQ(r.Open(path), 0);
  std::vector<std::string> lines;
  std::string line;
  while (r.ReadLine(line, max)) lines.push_back(line);
  // ReadLine returning false does not tell the end of the file from a failed read, so the error is
  // asked for after the loop.
  EXPECT_EQ(r.error(), 0);
  return lines;
}

TEST(TextReader, LineEndsAndCtrlZ) {
  TempDir dir;
  DosFiles files;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // LF CR is not a pair: in "a\n\rb" the LF ends "a" and the CR ends an empty line. The string
  // with a NUL needs its length given, 6 bytes with the CR LF, or it would stop after the 'n'.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\nb\x1A" "c\r\nd", {"a", "b"}},
      {"\x1A" "a", {}},
      {std::string("n\0ul\r\n", 6), {std::string("n\0ul", 4)}},
      {"\x1B[31mred\n", {"\x1B[31mred"}},
  };
  for (const auto& c : cases) {
    WriteFile("f.txt", c.bytes);
    EXPECT_EQ(ReadAll(files, "f.txt"), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextReader, LongLinesKeepTheirStartAndWholeGivesEveryByte) {
  TempDir dir;
  DosFiles files;
  const std::string big(10 * 1024 * 1024, 'x');
  WriteFile("f.txt", "short\r\n" + big + "\r\nafter\r");
  TextReader r(files);
  ASSERT_EQ(r.Open("f.txt"), 0);
  std::string line, whole;
  ASSERT_TRUE(r.ReadLine(line, 77, &whole));
  EXPECT_EQ(line, "short");
  ASSERT_TRUE(r.ReadLine(line, 77, &whole));
  // The limit of 77 shortens only the line. The rest is still read up to its end, or the next call
  // would return more x's instead of "after".
  EXPECT_EQ(line, std::string(77, 'x'));
  EXPECT_EQ(whole, big);
  ASSERT_TRUE(r.ReadLine(line, 77));
  EXPECT_EQ(line, "after");
  EXPECT_FALSE(r.ReadLine(line, 77));
}

TEST(TextReader, CrLfSplitAcrossReads) {
  TempDir dir;
  DosFiles files;
  // The CR is the last byte of the first 64 KiB chunk, its LF the first of the next.
  const std::string first(65535, 'a');
  WriteFile("f.txt", first + "\r\nb\r\n");
  // The limit is above 65535, so the line is not cut. If the LF were taken as a line end of its
  // own, an empty line would stand between the two.
  EXPECT_EQ(ReadAll(files, "f.txt", 70000), (std::vector<std::string>{first, "b"}));
}

TEST(TextReader, DirectoriesAndMissingFilesDoNotOpen) {
  TempDir dir;
  DosFiles files;
  std::filesystem::create_directory("sub");
  TextReader r(files);
  // Opening a directory for reading can succeed on POSIX systems, so Open has to refuse it itself.
  EXPECT_NE(r.Open("sub"), 0);
  EXPECT_EQ(r.Open("missing.txt"), ENOENT);
}

TEST(DosFiles, BackslashesAndCaseInsensitiveFallback) {
  TempDir dir;
  DosFiles files;
  std::filesystem::create_directory("Fido");
  WriteFile("Fido/golded.cfg", "x");
#ifdef _WIN32
  // The file system matches names without regard to case itself; separators become '\'.
  EXPECT_EQ(files.Resolve("FIDO/GOLDED.CFG"), "FIDO\\GOLDED.CFG");
  EXPECT_EQ(files.Resolve("./FIDO\\NEW.TXT"), ".\\FIDO\\NEW.TXT");
  EXPECT_EQ(ReadFile(files.Resolve("fido/GOLDED.cfg")), "x");
#else
  EXPECT_EQ(files.Resolve("FIDO\\GOLDED.CFG"), "Fido/golded.cfg");
  // The folder exists and takes its spelling from the disk. The file does not exist, so its name
  // stays as given, ready to be created.
  EXPECT_EQ(files.Resolve(".\\FIDO\\NEW.TXT"), "./Fido/NEW.TXT");
#endif
  EXPECT_TRUE(files.Exists("fido/GOLDED.cfg"));
}

TEST(TextWriter, AppendDropsOnlyAnEndOfFileMark) {
  TempDir dir;
  DosFiles files;
  struct Case {
    std::string before, after;
    bool endsMidLine;
  };
  // Here the Ctrl-Z stands before 200 letters, so it does not end the file and nothing may be
  // removed.
  const std::string early = "old\x1A" + std::string(200, 'y');
  const std::string longMark(200, '\x1A');
  const Case cases[] = {
      {"", "new\r\n", false},
      {"old\r\n", "old\r\nnew\r\n", false},
      {"old\r\n\x1A", "old\r\nnew\r\n", false},
      {"abc\r\n\x1A\x1A", "abc\r\nnew\r\n", false},
      {"\x1A", "new\r\n", false},
      {"abc\x1A", "abcnew\r\n", true},
      // Text after a Ctrl-Z is kept, whatever stands between.
      {"keep me\r\n\x1AIMPORTANT LINE\r\n", "keep me\r\n\x1AIMPORTANT LINE\r\nnew\r\n", false},
      {"old\r\n\x1A\x1A junk", "old\r\n\x1A\x1A junknew\r\n", true},
      {"a\x1A" "b\x1A", "a\x1A" "bnew\r\n", true},
      {"a\r\n\x1A\r\n", "a\r\n\x1A\r\nnew\r\n", false},
      {early, early + "new\r\n", true},
      // A mark longer than the window loses only its last 128 bytes.
      {"a\r\n" + longMark, "a\r\n" + std::string(72, '\x1A') + "new\r\n", true},
  };
  for (const auto& c : cases) {
    WriteFile("out.txt", c.before);
    TextWriter w(files);
    ASSERT_EQ(w.OpenAppend("out.txt"), 0);
    // Tells how the text ends once the marks are gone: "abc\x1A" leaves "abc", which is in the
    // middle of a line. WriteLine adds no line end of its own first, so the result is "abcnew".
    EXPECT_EQ(w.endsMidLine(), c.endsMidLine) << ::testing::PrintToString(c.before);
    ASSERT_EQ(w.WriteLine("new"), 0);
    ASSERT_EQ(w.Close(), 0);
    EXPECT_EQ(ReadFile("out.txt"), c.after) << ::testing::PrintToString(c.before);
  }
}

TEST(TextWriter, TempBesideIsFreshAndFailuresAreReported) {
  TempDir dir;
  DosFiles files;
  std::filesystem::create_directory("d");
  TextWriter a(files), b(files);
  ASSERT_EQ(a.CreateTempBeside("d/out.txt"), 0);
  // Asked for while the first temporary file is still there, so the same target has to give a
  // second name.
  ASSERT_EQ(b.CreateTempBeside("d/out.txt"), 0);
  EXPECT_NE(a.hostPath(), b.hostPath());
  EXPECT_EQ(std::filesystem::path(a.hostPath()).parent_path(), "d");

  // Only writes fail. WriteLine still succeeds because its text waits in the buffer, so a caller
  // that does not check Close would miss the full disk.
  files.inject = [](FileOp op, const std::string&) { return op == FileOp::Write ? ENOSPC : 0; };
  ASSERT_EQ(a.WriteLine("x"), 0);  // buffered
  EXPECT_EQ(a.Close(), ENOSPC);
  EXPECT_EQ(DosErrorNumber(ENOSPC, FileOp::Write), 101);
}

#ifdef _WIN32
// Windows: rename() fails over an existing file, so the rewrite's rename is a replace,
// and the temporary file stands in the folder the path names.
TEST(TextWriter, ARewriteReplacesTheFileInItsFolder) {
  TempDir dir;
  DosFiles files;
  std::filesystem::create_directory("real");
  WriteFile("real/tags.txt", "old\r\n");

  TextWriter w(files);
  ASSERT_EQ(w.CreateTempBeside("real/tags.txt"), 0);
  EXPECT_EQ(std::filesystem::path(w.hostPath()).parent_path(), "real");
  ASSERT_EQ(w.WriteLine("new"), 0);
  ASSERT_EQ(w.Close(), 0);
  // Comes after Close because Windows does not normally rename a file that is still open.
  ASSERT_EQ(files.Rename(w.hostPath(), "real/tags.txt"), 0);

  EXPECT_EQ(ReadFile("real/tags.txt"), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(w.hostPath()));
  // One entry left in the folder means that the temporary file became the target and no copy
  // stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("real"), std::filesystem::directory_iterator()), 1);
}
#else
TEST(TextWriter, ARewriteKeepsPermissionsAndReplacesTheFileALinkNames) {
  TempDir dir;
  DosFiles files;
  std::filesystem::create_directory("real");
  WriteFile("real/tags.txt", "old\r\n");
  ::chmod("real/tags.txt", 0600);
  std::filesystem::create_symlink("real/tags.txt", "tags.txt");

  TextWriter w(files);
  ASSERT_EQ(w.CreateTempBeside("tags.txt"), 0);
  // The temporary file stands beside the file the link leads to, not beside the link, so the
  // rename stays within one folder.
  EXPECT_EQ(std::filesystem::path(w.hostPath()).parent_path(), std::filesystem::canonical("real"));
  ASSERT_EQ(w.WriteLine("new"), 0);
  ASSERT_EQ(w.Close(), 0);
  // Given the name of the link, Rename has to replace its target. A plain rename() would put the
  // new file in place of the link and leave the old text in real/tags.txt.
  ASSERT_EQ(files.Rename(w.hostPath(), "tags.txt"), 0);

  EXPECT_TRUE(std::filesystem::is_symlink("tags.txt"));
  EXPECT_EQ(ReadFile("real/tags.txt"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat("real/tags.txt", &st), 0);
  // The new content came from a newly made file, so the mode 0600 has to be carried over from the
  // old one.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

#endif

}  // namespace
}  // namespace kestro::test
