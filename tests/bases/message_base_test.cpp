// The three readers on bases written as their documents lay them out, whole and damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bases/kludges.h"
#include "bases/message_base.h"
#include "support/base_writer.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;

struct Read {
  std::vector<std::string> texts, controls;
  int deleted = 0, spoiled = 0;
  size_t total = 0;
};

Read ReadAll(BaseType type, const std::string& path) {
  DosFiles files;
  int err = 0;
  std::string failed;
  auto base = OpenMessageBase(files, type, path, err, failed);
  EXPECT_TRUE(base) << failed << " " << err;
  Read r;
  if (!base) return r;
  r.total = base->total();
  BaseMessage m;
  for (;;) {
    const MessageBase::Got got = base->Next(m);
    if (got == MessageBase::Got::End) break;
    if (got == MessageBase::Got::Deleted) ++r.deleted;
    if (got == MessageBase::Got::Spoiled) ++r.spoiled;
    if (got != MessageBase::Got::Message) continue;
    r.texts.emplace_back(m.text);
    r.controls.emplace_back(m.control);
  }
  EXPECT_EQ(base->error(), 0);
  return r;
}

const std::vector<StoredMessage> Three = {
    {"Hello\r... First tag\r", "\x01MSGID: 2:5020/1 1\x01" "CHRS: CP866 2"},
    {"Second\r... Gone\r", "", true},
    {"Third\r * Origin: BBS (2:5020/1)\r", "\x01PID: test"},
};

TEST(MessageBases, EachTypeReadsItsMessagesInOrderAndPassesDeletedOnes) {
  TempDir dir;
  WriteJam("echo", Three);
  WriteSquish("sq", Three);
  WriteMsgFolder("net", Three);
  fs::remove("net/2.msg");  // *.MSG has no deleted mark: the file goes
  struct Case { BaseType type; std::string path; int deleted; } cases[] = {
      {BaseType::Jam, "echo", 1},     {BaseType::Jam, "echo.JDX", 1},   {BaseType::Squish, "sq", 0},
      {BaseType::Squish, "sq.sqd", 0}, {BaseType::Fts1, "net/", 0},     {BaseType::Opus, "net", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Read r = ReadAll(c.type, c.path);
    if (c.type == BaseType::Squish) {
      // Squish takes a message out of its frames; the writer left it in, undeleted.
      ASSERT_EQ(r.texts.size(), 3u);
      r.texts.erase(r.texts.begin() + 1);
      r.controls.erase(r.controls.begin() + 1);
    }
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.deleted, c.deleted);
    EXPECT_EQ(r.spoiled, 0);
    const bool inText = c.type == BaseType::Fts1 || c.type == BaseType::Opus;
    EXPECT_NE(r.texts[0].find("... First tag\r"), std::string::npos);
    EXPECT_NE(r.texts[1].find(" * Origin: BBS"), std::string::npos);
    EXPECT_EQ(KludgeCharset(r.controls[0], r.texts[0]), Charset::Cp866);
    if (!inText) {
      EXPECT_EQ(r.texts[0], "Hello\r... First tag\r");
    }
  }
}

// A message far bigger than the window a base is read through, between small ones: each
// comes whole, the small ones after it too, in every type.
TEST(MessageBases, AMessageBiggerThanTheWindowAndTheSmallOnesAfterIt) {
  TempDir dir;
  std::string big;
  for (int i = 0; big.size() < 300'000; ++i) big += "Line " + std::to_string(i) + " of a long message\r";
  std::vector<StoredMessage> messages = {{"Small one\r", ""}, {big, ""}};
  for (int i = 0; i < 50; ++i) messages.push_back({"After " + std::to_string(i) + "\r", ""});
  WriteJam("echo", messages);
  WriteSquish("sq", messages);
  WriteMsgFolder("net", messages);
  for (const auto& [type, path] : {std::pair{BaseType::Jam, "echo"}, {BaseType::Squish, "sq"}, {BaseType::Opus, "net"}}) {
    SCOPED_TRACE(path);
    const Read r = ReadAll(type, path);
    ASSERT_EQ(r.texts.size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
      const std::string& want = messages[i].text;
      ASSERT_GE(r.texts[i].size(), want.size()) << i;
      EXPECT_EQ(r.texts[i].substr(r.texts[i].size() - want.size()), want) << i;
    }
  }
}

TEST(MessageBases, NumberedFilesInNumberOrderAndNothingElse) {
  TempDir dir;
  WriteMsgFolder("net", {{"one\r", ""}, {"two\r", ""}});
  fs::rename("net/2.msg", "net/10.MSG");
  WriteFile("net/3.txt", "not a message");
  WriteFile("net/x.msg", std::string(200, 'x'));
  WriteFile("net/4.msg", "short");  // no whole header: spoiled
  const Read r = ReadAll(BaseType::Fts1, "net");
  EXPECT_EQ(r.texts, (std::vector<std::string>{"one\r", "two\r"}));
  EXPECT_EQ(r.spoiled, 1);
  EXPECT_EQ(r.total, 3u);
}

std::string Bytes(const fs::path& p) { return ReadFile(p); }
void Patch(const fs::path& p, size_t at, std::string_view bytes) {
  std::string b = Bytes(p);
  b.replace(at, bytes.size(), bytes);
  WriteFile(p, b);
}
std::string Le32(uint32_t v) {
  std::string s;
  PutLe(s, v, 4);
  return s;
}

std::vector<StoredMessage> Many(int n) {
  std::vector<StoredMessage> out;
  for (int i = 0; i < n; ++i) out.push_back({"Text\r... Tag " + std::to_string(i) + "\r", ""});
  return out;
}

TEST(MessageBases, DamageCostsOnlyTheMessagesItSpoils) {
  TempDir dir;
  // JAM: a header that points past the end of the text, an index entry past the headers,
  // and a text file cut short in its last message.
  WriteJam("jam", Many(5));
  Patch("jam.jhr", 1024 + 76 + 60, Le32(1u << 30));          // message 2: text past the end
  Patch("jam.jdx", 2 * 8 + 4, Le32(1u << 30));               // message 3: header past the end
  fs::resize_file("jam.jdt", fs::file_size("jam.jdt") - 3);  // message 5 cut short
  Read r = ReadAll(BaseType::Jam, "jam");
  EXPECT_EQ(r.texts.size(), 2u);
  EXPECT_EQ(r.spoiled, 3);

  // Squish: a frame id broken, an index entry past the end; without the index, the chain
  // of frames with a loop in it.
  WriteSquish("sq", Many(4));
  const std::string sqd = Bytes("sq.sqd");
  const size_t frame2 = sqd.find("... Tag 1") - (28 + 238 + 1 + 5);
  Patch("sq.sqd", frame2, "XXXX");
  Patch("sq.sqi", 3 * 12, Le32(1u << 30));
  r = ReadAll(BaseType::Squish, "sq");
  EXPECT_EQ(r.texts.size(), 2u);
  EXPECT_EQ(r.spoiled, 2);

  WriteSquish("loop", Many(3));
  fs::remove("loop.sqi");
  const std::string l = Bytes("loop.sqd");
  const size_t second = l.find("... Tag 1") - (28 + 238 + 1 + 5);
  Patch("loop.sqd", second + 4, Le32(256));  // message 2's next is message 1 again
  r = ReadAll(BaseType::Squish, "loop");
  EXPECT_EQ(r.texts.size(), 2u);  // each once, then the chain ends
}

TEST(MessageBases, MissingFilesAndUnknownTypes) {
  TempDir dir;
  WriteJam("jam", Many(1));
  fs::remove("jam.jdt");
  DosFiles files;
  int err = 0;
  std::string failed;
  EXPECT_FALSE(OpenMessageBase(files, BaseType::Jam, "jam", err, failed));
  EXPECT_NE(err, 0);
  EXPECT_EQ(failed, "jam.jdt");
  EXPECT_FALSE(OpenMessageBase(files, BaseType::Squish, "nothing/", err, failed));
  EXPECT_EQ(failed, "nothing.sqd");
  EXPECT_EQ(FindBaseType("squish"), BaseType::Squish);
  EXPECT_EQ(FindBaseType("Jam"), BaseType::Jam);
  EXPECT_FALSE(FindBaseType("HUDSON"));
  EXPECT_FALSE(FindBaseType("JAMX"));
}

TEST(Kludges, CharsetFromTheKludgeAndItsAliases) {
  struct Case { std::string control, text; std::optional<Charset> set; } cases[] = {
      {"\x01MSGID: x\x01" "CHRS: KOI8-R 2", "", Charset::Koi8R},
      {"", "\x01" "CHRS: +7_FIDO 2\r\x01MSGID: 1\rtext\r", Charset::Cp866},
      {"", "AREA:R50.SYSOP\r\x01" "CHRS: IBMPC 2\rtext\r", Charset::Cp437},
      {"", "\x01" "CHARSET: LATIN-1\rtext\r", Charset::Iso8859_1},
      {"", "text\r\x01" "CHRS: CP866 2\r", std::nullopt},  // not among the kludges at the top
      {"\x01" "CHRS: KLINGON 2", "", std::nullopt},
      {"\x01" "chrs: utf-8 4", "", Charset::Utf8},
  };
  for (const Case& c : cases) EXPECT_EQ(KludgeCharset(c.control, c.text), c.set) << c.control << c.text;
}

}  // namespace
}  // namespace kestro::test
