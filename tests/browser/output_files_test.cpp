/*
 * Checks how a path is split into directory and file name, how an output file is tried out on
 * disk, and how a list of such entries keeps its selection. The split works on the string alone,
 * while the other cases use relative names inside a TempDir and a DosFiles whose inject hook can
 * make an operation fail. Zero means the file can be used; failures are only compared as non-zero,
 * so no exact code is fixed here.
 */
#include "browser/output_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(NewOutputFileEntry, SplitsAtTheLastSeparator) {
  struct Case {
    std::string path, directory, fileName, opened;
  };
  // Both slash kinds count as separators and the later one wins: "dir/sub\Tags.txt" splits after
  // the backslash. A path ending in a separator gets the name KESTRO.TXT, a drive colon does not
  // split, and an empty path stays empty.
  const Case cases[] = {
      {"tags.txt", "", "tags.txt", "tags.txt"},
      {"c:\\fido\\", "c:\\fido\\", "KESTRO.TXT", "c:\\fido\\KESTRO.TXT"},
      {"C:\\FIDO\\TAGS.TXT", "C:\\FIDO\\", "TAGS.TXT", "C:\\FIDO\\TAGS.TXT"},
      {"\\", "\\", "KESTRO.TXT", "\\KESTRO.TXT"},
      {"C:TAGS.TXT", "", "C:TAGS.TXT", "C:TAGS.TXT"},
      {"abcdefghijklmnop", "", "abcdefghijklmnop", "abcdefghijklmnop"},
      {"/home/sysop/golded/", "/home/sysop/golded/", "KESTRO.TXT", "/home/sysop/golded/KESTRO.TXT"},
      {"dir\\sub/tags.txt", "dir\\sub/", "tags.txt", "dir\\sub/tags.txt"},
      {"dir/sub\\Tags.txt", "dir/sub\\", "Tags.txt", "dir/sub\\Tags.txt"},
      {"caf\x82.txt", "", "caf\x82.txt", "caf\x82.txt"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const OutputFileEntry e = NewOutputFileEntry(c.path);
    EXPECT_EQ(e.directory, c.directory) << c.path;
    EXPECT_EQ(e.fileName, c.fileName) << c.path;
    EXPECT_EQ(e.FullName(), c.opened) << c.path;  // shown as given
    EXPECT_EQ(e.FullName(), c.opened) << c.path;
  }
}

TEST(CheckOutputFile, OpensCreatesOrFails) {
  TempDir dir;
  DosFiles files;
  WriteFile("old.txt", "kept\r\n");
  fs::create_directory("sub");

  EXPECT_EQ(0, CheckOutputFile(files, "old.txt"));
  EXPECT_EQ(ReadFile("old.txt"), "kept\r\n");

  EXPECT_EQ(0, CheckOutputFile(files, "sub/new.txt"));
  ASSERT_TRUE(fs::exists("sub/new.txt"));
  EXPECT_EQ(fs::file_size("sub/new.txt"), 0u);

  // The missing directory is not created along the way.
  EXPECT_NE(0, CheckOutputFile(files, "missing/new.txt"));
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_NE(0, CheckOutputFile(files, "sub"));  // a directory is no output file
}

TEST(CheckOutputFile, FindsTheFileWithoutRegardToCase) {
  TempDir dir;
  DosFiles files;
  fs::create_directory("golded");
  WriteFile("golded/kestro.txt", "mine\r\n");
  const OutputFileEntry e = NewOutputFileEntry("golded/");
  // The name asked for is golded/KESTRO.TXT, but the disk has kestro.txt, which must be opened
  // instead of a new file being created.
  EXPECT_EQ(0, CheckOutputFile(files, e.FullName()));
  EXPECT_EQ(ReadFile("golded/kestro.txt"), "mine\r\n");
  // No second file beside it (the check asks the file system, which on Windows does
  // not tell the names apart either).
  EXPECT_EQ(std::distance(fs::directory_iterator("golded"), fs::directory_iterator()), 1);
}

TEST(CheckOutputFile, AnUnreadableFileIsNotEmptied) {
  TempDir dir;
  DosFiles files;
  WriteFile("locked.txt", "precious\r\n");
  // Only Open fails here. Create would go through, so taking the refusal for a missing file would
  // show up as lost text.
  files.inject = [](FileOp op, const std::string&) { return op == FileOp::Open ? EACCES : 0; };
  EXPECT_NE(0, CheckOutputFile(files, "locked.txt"));
  EXPECT_EQ(ReadFile("locked.txt"), "precious\r\n");
}

TEST(AddOutputFile, AppendsInOrderAndKeepsTheSelection) {
  TempDir dir;
  DosFiles files;
  OutputFiles out;
  out.outputFiles.push_back(NewOutputFileEntry("first.txt"));
  out.SelectIndex(0);
  EXPECT_EQ(0, AddOutputFile(out, files, "Second.txt"));
  EXPECT_EQ(0, AddOutputFile(out, files, "third.txt"));
  // The check fails, yet the entry stays in the list as the fourth.
  EXPECT_NE(0, AddOutputFile(out, files, "nowhere/fourth.txt"));
  ASSERT_EQ(out.outputFiles.size(), 4u);
  EXPECT_EQ(out.outputFiles[3].FullName(), "nowhere/fourth.txt");
  EXPECT_TRUE(fs::exists("Second.txt"));  // created under the name as given
  EXPECT_EQ(out.selected, 0u);
  EXPECT_EQ(out.outputFileName(), "first.txt");

  out.SelectIndex(1);
  EXPECT_EQ(out.selected, 1u);
  EXPECT_EQ(out.outputFileName(), "Second.txt");
  EXPECT_EQ(out.outputPath(), "Second.txt");
  out.SelectIndex(8);  // no such entry: nothing changes
  EXPECT_EQ(out.selected, 1u);
}

}  // namespace
}  // namespace kestro::test
