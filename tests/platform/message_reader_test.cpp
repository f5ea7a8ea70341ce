// The block reader against the line reader it stands in for, over every block size
// that puts a line end, a CR LF pair or a Ctrl-Z on a block's edge.
#include "platform/message_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <random>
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

// Every way the index can be made that this processor has; asking for one it lacks
// gives the best it has.
constexpr MessageReader::Kernel Kernels[] = {MessageReader::Kernel::Plain, MessageReader::Kernel::Avx2};

std::vector<std::string> ByBlocks(DosFiles& files, const std::string& path, size_t block, int* error = nullptr,
                                  const std::array<bool, 256>* starts = nullptr,
                                  const std::vector<std::array<bool, 256>>* next = nullptr,
                                  MessageReader::Kernel kernel = MessageReader::Kernel::Avx2,
                                  const LineAnchors& anchors = {}) {
  MessageReader reader(files, Limit, block, kernel);
  reader.OnlyLinesStartingWith(starts, next, anchors);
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
    const auto followed = [&](size_t block, MessageReader::Kernel kernel) {
      const std::vector<std::string> got = ByBlocks(files, "msg.txt", block, nullptr, &starts, &next, kernel);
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
      for (const MessageReader::Kernel kernel : Kernels) {
        const int k = static_cast<int>(kernel);
        EXPECT_EQ(ByBlocks(files, "msg.txt", block, nullptr, nullptr, nullptr, kernel), expect)
            << "block " << block << " kernel " << k << " input " << input.substr(0, 40);
        EXPECT_EQ(ByBlocks(files, "msg.txt", block, nullptr, &starts, nullptr, kernel), expectStarting)
            << "block " << block << " kernel " << k;
        EXPECT_EQ(ByBlocks(files, "msg.txt", block, nullptr, &wide, nullptr, kernel), expectStarting)
            << "block " << block << " kernel " << k;
        EXPECT_EQ(followed(block, kernel), expectFollowed) << "block " << block << " kernel " << k;
      }
    }
  }
}

// The first bytes of "... " and " * Origin:", and the three that may follow them (and
// FFh as the fourth).
struct PrefixTables {
  std::array<bool, 256> starts{};
  std::vector<std::array<bool, 256>> next = std::vector<std::array<bool, 256>>(3);
  PrefixTables() {
    starts['.'] = starts[' '] = true;
    next[0]['.'] = next[0]['*'] = true;
    next[1]['.'] = next[1][' '] = true;
    next[2][' '] = next[2]['O'] = next[2]['o'] = next[2][0xFF] = true;
  }
};

// Within one block the bytes that may follow pass over exactly the lines they rule out:
// quotes, dots that are no prefix, lines of one blank.
TEST(MessageReader, BytesThatMayFollowPassLinesOver) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 500; ++i) input += i % 3 ? " MV> quoted\r\n.." + std::string(i % 5, '.') + "\n \n" : "... tag\r\n * Origin: o\n";
  WriteFile("msg.txt", input);
  const PrefixTables t;
  const auto& [starts, next] = t;
  DosFiles files;
  std::vector<std::string> expect;
  for (int i = 0; i < 500; i += 3) expect.insert(expect.end(), {"... tag", " * Origin: o"});
  for (const MessageReader::Kernel kernel : Kernels)
    EXPECT_EQ(ByBlocks(files, "msg.txt", MessageReader::DefaultBlockBytes, nullptr, &starts, &next, kernel), expect)
        << "kernel " << static_cast<int>(kernel);
}

// Blocks of dots hold none of the bytes a blank may be, and are passed over whole: a
// tagline still comes out wherever a block's edge cuts it, its blank (either byte) in
// the next block.
TEST(MessageReader, ABlockOfNoBlankIsPassedOverButForItsEnd) {
  TempDir dir;
  std::string input;
  std::vector<std::string> tags;
  for (int i = 0; i < 60; ++i) {
    input += std::string(static_cast<size_t>(i % 7), '.') + (i % 2 ? "\r\n" : "\r");
    if (i % 3 == 0) {
      tags.push_back((i % 2 ? "... tag " : "...\xFFtag ") + std::to_string(i));
      input += tags.back() + (i % 4 ? "\n" : "\r");
    }
  }
  WriteFile("msg.txt", input);
  // Three places, as the scan gives them: the blank is at the fourth.
  const PrefixTables t;
  const std::vector<std::array<bool, 256>> next(t.next.begin(), t.next.begin() + 2);
  const std::array<bool, 256>& starts = t.starts;
  const LineAnchors anchors{{' ', '\xFF'}, 3};
  DosFiles files;
  for (size_t block = 1; block <= 80; ++block) {
    std::vector<std::string> got;
    for (const std::string& l : ByBlocks(files, "msg.txt", block, nullptr, &starts, &next, Kernels[1], anchors))
      if (l.find("tag") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, tags) << "block " << block;
  }
}

// Tables of one to eight bytes a place and one to four places, over random lines of a
// few letters: every way of making the index hands out the same lines, each that starts
// and is followed so, and no line that does not start so.
TEST(MessageReader, EveryKernelPassesOverTheSameLines) {
  TempDir dir;
  const std::string letters = ". *>aAbB\xC3\xA9";
  std::mt19937 random(5);
  std::uniform_int_distribution<size_t> letter(0, letters.size() - 1), lineLength(0, 6), count(1, 8), places(0, 3);
  DosFiles files;
  for (int round = 0; round < 40; ++round) {
    std::string input;
    std::vector<std::string> lines;
    for (int n = 0; n < 3000; ++n) {
      std::string line;
      for (size_t k = lineLength(random); k > 0; --k) line += letters[letter(random)];
      lines.push_back(line);
      input += line + (n % 3 ? "\n" : "\r\n");
    }
    WriteFile("msg.txt", input);
    std::vector<std::array<bool, 256>> tables(1 + places(random));
    for (auto& table : tables) {
      table.fill(false);
      for (size_t k = count(random); k > 0; --k) table[static_cast<unsigned char>(letters[letter(random)])] = true;
    }
    const std::vector<std::array<bool, 256>> next(tables.begin() + 1, tables.end());
    const auto marked = [&](const std::string& l, size_t at) { return tables[at][static_cast<unsigned char>(l[at])]; };
    const std::vector<std::string> plain =
        ByBlocks(files, "msg.txt", MessageReader::DefaultBlockBytes, nullptr, &tables[0], &next, Kernels[0]);
    size_t at = 0;
    for (const std::string& l : lines) {
      bool followed = !l.empty() && marked(l, 0);
      for (size_t k = 1; followed && k < tables.size(); ++k) followed = k < l.size() && marked(l, k);
      if (at < plain.size() && plain[at] == l) {
        ++at;
        EXPECT_TRUE(!l.empty() && marked(l, 0)) << round << ": " << l;
      } else {
        EXPECT_FALSE(followed) << round << ": " << l;
      }
    }
    EXPECT_EQ(at, plain.size()) << round;
    for (const MessageReader::Kernel kernel : Kernels)
      EXPECT_EQ(ByBlocks(files, "msg.txt", MessageReader::DefaultBlockBytes, nullptr, &tables[0], &next, kernel), plain)
          << round << " kernel " << static_cast<int>(kernel);
  }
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
