// An endless message (a device, a pipe) read block by block: it pauses instead of
// keeping the keyboard waiting.
#include "platform/message_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace kestro::test {
namespace {

constexpr size_t Limit = 255;

TEST(MessageReader, AnEndlessMessagePausesBetweenBlocksAndWhenSilent) {
  TempDir dir;
  DosFiles files;
  {
    MessageReader zero(files, Limit, 4096);
    ASSERT_EQ(zero.Open("/dev/zero"), 0);
    EXPECT_TRUE(zero.endless());
    std::string_view line;
    EXPECT_EQ(zero.Next(line, 0), MessageReader::Got::Pause);  // one block of an endless line
    EXPECT_EQ(zero.Next(line, 0), MessageReader::Got::Pause);
  }
  // A pipe whose writer says nothing: the reader comes back instead of blocking.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const int writer = ::open("pipe", O_RDWR);  // keeps a writer, so opening to read does not wait
  ASSERT_GE(writer, 0);
  MessageReader pipe(files, Limit);
  ASSERT_EQ(pipe.Open("pipe"), 0);
  std::string_view line;
  EXPECT_EQ(pipe.Next(line, 0), MessageReader::Got::Pause);
  ASSERT_EQ(::write(writer, "... tag\r\n", 9), 9);
  ASSERT_EQ(pipe.Next(line, 0), MessageReader::Got::Line);
  EXPECT_EQ(line, "... tag");
  EXPECT_EQ(pipe.Next(line, 0), MessageReader::Got::Pause);  // the block is used up
  EXPECT_EQ(pipe.Next(line, 0), MessageReader::Got::Pause);  // and nothing more came
  ::close(writer);
}

}  // namespace
}  // namespace kestro::test
