// The block reader against the line reader it stands in for, over every block size
// that puts a line end, a CR LF pair or a Ctrl-Z on a block's edge.
#include "platform/message_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::TempDir;
using test::WriteFile;

constexpr size_t Limit = 255;

std::vector<std::string> ByTextReader(DosFiles& files, const std::string& path) {
  TextReader reader(files);
  EXPECT_EQ(reader.Open(path), 0);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line, Limit)) lines.push_back(line);
  return lines;
}

std::vector<std::string> ByBlocks(DosFiles& files, const std::string& path, size_t block, int* error = nullptr,
                                  const std::array<bool, 256>* starts = nullptr,
                                  const std::vector<std::array<bool, 256>>* next = nullptr) {
  MessageReader reader(files, Limit, block);
  reader.OnlyLinesStartingWith(starts, next);
  EXPECT_EQ(reader.Open(path), 0);
  EXPECT_FALSE(reader.endless());
  std::vector<std::string> lines;
  std::string_view line;
  for (MessageReader::Got got; (got = reader.Next(line, 0)) != MessageReader::Got::End;) {
    EXPECT_EQ(got, MessageReader::Got::Line);  // a regular file never pauses
    lines.emplace_back(line);
  }
  if (error) *error = reader.error();
  EXPECT_EQ(reader.Close(), 0);
  return lines;
}

TEST(MessageReader, GivesTheLinesTheLineReaderGives) {
  TempDir dir;
  const std::string longLine = std::string(254, 'a') + "bcd" + std::string(300, 'e');
  const std::string inputs[] = {
      "",
      "one\r\ntwo\nthree\rfour",
      "a\r\r\nb\n\rc\n\n\r\r",
      "alpha\nbeta\ntango\r\nquebec\rzulu" + std::string(150, ' ') + "\n" + std::string(70, 'b') + "\nt",
      "ends with CR\r",
      "end\r\n",
      "tag\r\n\x1A" "after the end\r\n",
      "cut mid line\x1Arest",
      "CR then Ctrl-Z\r\x1A\n",
      "\x1A",
      longLine + "\r\n" + longLine + "\n" + std::string(255, 'z') + "\r\nshort",
      std::string(1000, 'q'),
  };
  DosFiles files;
  for (const std::string& input : inputs) {
    WriteFile("msg.txt", input);
    const std::vector<std::string> expect = ByTextReader(files, "msg.txt");
    // Passing lines over by their first byte leaves the others as they were.
    std::array<bool, 256> starts{};
    starts['a'] = starts['t'] = starts['z'] = starts['\r'] = true;
    // More bytes than the direct search takes: each line's first byte is looked at instead.
    std::array<bool, 256> wide = starts;
    for (int b = 1; b <= 8; ++b) wide[static_cast<size_t>(b)] = true;
    std::vector<std::string> expectStarting;
    for (const std::string& l : expect)
      if (!l.empty() && starts[static_cast<unsigned char>(l[0])]) expectStarting.push_back(l);
    // The bytes that may follow: "al", "ta", "zu", "ab" pass, a line of one byte does not.
    std::vector<std::array<bool, 256>> next(2);
    next[0]['l'] = next[0]['a'] = next[0]['u'] = next[0]['b'] = next[0]['\n'] = true;
    for (int b = 0; b < 256; ++b) next[1][static_cast<size_t>(b)] = b != 'x';  // too many to check
    std::vector<std::string> expectFollowed;
    for (const std::string& l : expectStarting)
      if (l.size() > 1 && next[0][static_cast<unsigned char>(l[1])]) expectFollowed.push_back(l);
    // Handed out: every line that is followed so, in order, and at most a few more that
    // start so (those reaching a block's end).
    const auto followed = [&](size_t block) {
      const std::vector<std::string> got = ByBlocks(files, "msg.txt", block, nullptr, &starts, &next);
      std::vector<std::string> kept;
      size_t at = 0;
      for (const std::string& l : got) {
        while (at < expectStarting.size() && expectStarting[at] != l) ++at;
        EXPECT_LT(at++, expectStarting.size()) << "block " << block << ": " << l;
        if (l.size() > 1 && next[0][static_cast<unsigned char>(l[1])]) kept.push_back(l);
      }
      return kept;
    };
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{13}, size_t{16},
                         size_t{17}, size_t{63}, size_t{64}, size_t{65}, size_t{254}, size_t{255}, size_t{256},
                         MessageReader::DefaultBlockBytes}) {
      EXPECT_EQ(ByBlocks(files, "msg.txt", block), expect) << "block " << block << " input " << input.substr(0, 40);
      EXPECT_EQ(ByBlocks(files, "msg.txt", block, nullptr, &starts), expectStarting) << "block " << block;
      EXPECT_EQ(ByBlocks(files, "msg.txt", block, nullptr, &wide), expectStarting) << "block " << block;
      EXPECT_EQ(followed(block), expectFollowed) << "block " << block;
    }
  }
}

// Within one block the bytes that may follow pass over exactly the lines they rule out:
// quotes, dots that are no prefix, lines of one blank.
TEST(MessageReader, BytesThatMayFollowPassLinesOver) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 500; ++i) input += i % 3 ? " MV> quoted\r\n.." + std::string(i % 5, '.') + "\n \n" : "... tag\r\n * Origin: o\n";
  WriteFile("msg.txt", input);
  std::array<bool, 256> starts{};
  starts['.'] = starts[' '] = true;
  std::vector<std::array<bool, 256>> next(3);
  next[0]['.'] = next[0]['*'] = true;
  next[1]['.'] = next[1][' '] = true;
  next[2][' '] = next[2]['O'] = next[2]['o'] = true;
  DosFiles files;
  std::vector<std::string> expect;
  for (int i = 0; i < 500; i += 3) expect.insert(expect.end(), {"... tag", " * Origin: o"});
  EXPECT_EQ(ByBlocks(files, "msg.txt", MessageReader::DefaultBlockBytes, nullptr, &starts, &next), expect);
}

TEST(MessageReader, AReadErrorEndsTheContentAndDropsTheUnfinishedLine) {
  TempDir dir;
  WriteFile("msg.txt", "first\nsecond line goes on");
  DosFiles files;
  int reads = 0;
  files.inject = [&](FileOp op, const std::string&) { return op == FileOp::Read && ++reads == 3 ? EIO : 0; };
  int error = 0;
  EXPECT_EQ(ByBlocks(files, "msg.txt", 8, &error), (std::vector<std::string>{"first"}));
  EXPECT_EQ(error, EIO);
}

}  // namespace
}  // namespace kestro::test
