/*
 * Feeds terminal bytes to a KeyDecoder and checks the keys it hands out: one byte for a plain key,
 * or 0 and then a scan code for an extended one. The tests supply the time themselves through Feed
 * and TimePassed, so the Esc timeout is checked without waiting. The table of cases runs through
 * Decode, which gives each input a new decoder and lets a second pass before Drain collects the
 * queue. The other tests drive a decoder step by step, because there the order and times of the
 * calls are what is checked.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestro::test {
namespace {

// One millisecond in nanoseconds, the unit of the times given to Feed and TimePassed: 125 * Ms is
// 125'000'000.
constexpr int64_t Ms = 1'000'000;

using Bytes = std::vector<uint8_t>;

// Everything the decoder has queued.
Bytes Drain(KeyDecoder& d) {
  // The loop also stops at ended(), because after EndOfInput TakeKey goes on succeeding with 27
  // and would fill the vector without end.
  Bytes out;
  uint8_t k = 0;
  while (!d.ended() && d.TakeKey(k)) out.push_back(k);
  return out;
}

// Feeds each chunk at the same moment, then lets a second pass.
Bytes Decode(const std::vector<std::string>& chunks) {
  KeyDecoder d;
  // Equal times keep the timeout from falling between the chunks of one sequence.
  for (const std::string& c : chunks) d.Feed(c, 1000 * Ms);
  // An Esc with nothing behind it becomes a key only when its timeout is over; without this step
  // "lone Esc" would give nothing.
  d.TimePassed(2000 * Ms);
  return Drain(d);
}

struct Case {
  const char* name;
  std::string input;
  // Extended keys take two entries, so Up is {0, 0x48}. An empty list means the input must be
  // swallowed without a key.
  Bytes keys;
};

const std::vector<Case>& Cases() {
  // Literals such as "\x1b" "1" are split because a hex escape takes in every hex digit that
  // follows it. The NUL of Ctrl-@ needs the counted string constructor, since a literal would end
  // at it and give an empty input.
  static const std::vector<Case> cases = {
      {"Enter", "\r", {13}},
      {"Ctrl-J is Ctrl-Enter", "\n", {10}},
      {"Ctrl-Enter by modifyOtherKeys", "\x1b[27;5;13~", {10}},
      {"Ctrl-Enter by kitty", "\x1b[13;5u", {10}},
      {"Enter by kitty", "\x1b[13u", {13}},
      {"Esc by kitty", "\x1b[27u", {27}},
      {"lone Esc", "\x1b", {27}},
      {"Tab", "\t", {9}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as BS", "\x08", {8}},
      {"Ctrl-Z", "\x1a", {26}},
      {"Ctrl-C", "\x03", {3}},
      {"Space", " ", {32}},
      {"Ctrl-@", std::string(1, '\0'), {0, 0x03}},
      {"F1 SS3", "\x1bOP", {0, 0x3B}},
      {"F1 vt220", "\x1b[11~", {0, 0x3B}},
      {"F1 linux", "\x1b[[A", {0, 0x3B}},
      {"F1 CSI", "\x1b[P", {0, 0x3B}},
      {"F2 SS3", "\x1bOQ", {0, 0x3C}},
      {"F2 vt220", "\x1b[12~", {0, 0x3C}},
      {"F2 linux", "\x1b[[B", {0, 0x3C}},
      {"Shift-F1", "\x1b[1;2P", {0, 0x54}},
      {"F10", "\x1b[21~", {0, 0x44}},
      {"Home CSI", "\x1b[H", {0, 0x47}},
      {"Home SS3", "\x1bOH", {0, 0x47}},
      {"Home 1~", "\x1b[1~", {0, 0x47}},
      {"Home 7~", "\x1b[7~", {0, 0x47}},
      {"End CSI", "\x1b[F", {0, 0x4F}},
      {"End SS3", "\x1bOF", {0, 0x4F}},
      {"End 4~", "\x1b[4~", {0, 0x4F}},
      {"End 8~", "\x1b[8~", {0, 0x4F}},
      {"Up", "\x1b[A", {0, 0x48}},
      {"Up SS3", "\x1bOA", {0, 0x48}},
      {"Down", "\x1b[B", {0, 0x50}},
      {"Right", "\x1b[C", {0, 0x4D}},
      {"Left SS3", "\x1bOD", {0, 0x4B}},
      {"Shift-Up is Up", "\x1b[1;2A", {0, 0x48}},
      {"PgUp", "\x1b[5~", {0, 0x49}},
      {"PgDn", "\x1b[6~", {0, 0x51}},
      {"Ins", "\x1b[2~", {0, 0x52}},
      {"Del", "\x1b[3~", {0, 0x53}},
      {"Ctrl-Left", "\x1b[1;5D", {0, 0x73}},
      {"Ctrl-Right", "\x1b[1;5C", {0, 0x74}},
      {"Ctrl-Left rxvt", "\x1bOd", {0, 0x73}},
      {"Ctrl-Right rxvt", "\x1bOc", {0, 0x74}},
      {"Ctrl-Home", "\x1b[1;5H", {0, 0x77}},
      {"Ctrl-Del", "\x1b[3;5~", {0, 0x93}},
      {"Ctrl-PgUp rxvt", "\x1b[5^", {0, 0x84}},
      {"Shift-Tab", "\x1b[Z", {0, 0x0F}},
      {"keypad Enter", "\x1bOM", {13}},
      {"Ctrl-A by modifyOtherKeys", "\x1b[27;5;97~", {1}},
      {"Shift-A by modifyOtherKeys", "\x1b[27;2;65~", {65}},
      {"Ctrl-Tab by modifyOtherKeys", "\x1b[27;5;9~", {9}},
      {"Ctrl-C by kitty", "\x1b[99;5u", {3}},
      {"Ctrl-Z by kitty", "\x1b[122;5u", {26}},
      {"Ctrl-J by kitty", "\x1b[106;5u", {10}},
      {"Backspace by kitty", "\x1b[127u", {8}},
      {"kitty key release ignored", "\x1b[97;1:3u", {}},
      {"Alt-x", "\x1bx", {0, 0x2D}},
      {"Alt-1", "\x1b" "1", {0, 0x78}},
      {"Alt-punctuation swallowed", "\x1b.", {}},
      {"UTF-8 e-acute", "\xc3\xa9", {0x82}},
      {"UTF-8 light shade", "\xe2\x96\x91", {0xB0}},
      {"UTF-8 without CP437 form: told", "\xe2\x82\xac", {0, 0xFE}},
      {"UTF-8 emoji: told", "\xf0\x9f\x98\x80", {0, 0xFE}},
      {"invalid byte dropped", "a\xff" "b", {'a', 'b'}},
      {"broken sequence keeps the next byte", "\xc3" "a", {'a'}},
      {"overlong dropped", "\xc0\xaf" "x", {'x'}},
      {"surrogate dropped", "\xed\xa0\x80" "x", {'x'}},
      {"unknown CSI swallowed", "a\x1b[99~b", {'a', 'b'}},
      {"device attributes reply swallowed", "\x1b[?1;2c", {}},
      {"SGR mouse swallowed", "\x1b[<0;10;5M", {}},
      {"focus report swallowed", "\x1b[I\x1b[O", {}},
      {"X10 mouse swallowed with its bytes", "\x1b[M !!x", {'x'}},
      {"OSC reply swallowed", "\x1b]11;rgb:0000/0000/0000\x07z", {'z'}},
      {"DCS swallowed to ST", "\x1bP1$r0m\x1b\\z", {'z'}},
      {"unknown SS3 swallowed", "\x1bOz", {}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Esc before a sequence", "\x1b\x1b[A", {27, 0, 0x48}},
      {"sequence cut by another", "\x1b[1;\x1b[B", {0, 0x50}},
      {"paste is text", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
      {"paste line ends become one blank", "\x1b[200~a\r\nb\nc\x1b[201~", {'a', ' ', 'b', ' ', 'c'}},
      {"paste drops trailing line end", "\x1b[200~x\n\x1b[201~", {'x'}},
      {"paste never gives commands", "\x1b[200~a\x1b[A\x1b\r\x03" "b\x1b[201~", {'a', 'b'}},
      {"paste keeps CP437 text", "\x1b[200~\xc3\xa9\x1b[201~\r", {0x82, 13}},
  };
  return cases;
}

TEST(KeyDecoder, TableWholeAndSplitByteByByte) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Decode({c.input}), c.keys) << c.name;
    std::vector<std::string> bytes;
    // Each byte becomes a chunk of length 1, NUL included, so the decoder has to keep its state
    // between any two bytes of a sequence or a UTF-8 character.
    for (char b : c.input) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(bytes), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoder, LoneEscIsDecidedAfterTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b", 100 * Ms);
  EXPECT_FALSE(d.KeyQueued());
  ASSERT_TRUE(d.Deadline().has_value());
  // The deadline counts from the moment the Esc was fed. With the checks at 124 and 125 ms it pins
  // the timeout to 25 ms, and reaching the deadline is enough.
  EXPECT_EQ(*d.Deadline(), 100 * Ms + KeyDecoder::EscTimeoutNanos);
  d.TimePassed(124 * Ms);
  EXPECT_FALSE(d.KeyQueued());
  d.TimePassed(125 * Ms);
  EXPECT_EQ(Drain(d), Bytes{27});
  // With nothing left undecided there is no moment to wake up for.
  EXPECT_FALSE(d.Deadline().has_value());
}

// The last byte comes 30 ms after the Esc, more than the 25 ms timeout, so the wait has to start
// anew with each chunk.
TEST(KeyDecoder, SequenceSplitWithinTheTimeoutStaysOneKey) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[", 10 * Ms);
  d.Feed("1;5", 20 * Ms);
  d.Feed("C", 30 * Ms);
  EXPECT_EQ(Drain(d), (Bytes{0, 0x74}));
}

TEST(KeyDecoder, EscFollowedLateByTextIsEscThenText) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  // No TimePassed comes in between: Feed itself must settle the old Esc by the new time before it
  // looks at the new bytes.
  d.Feed("[A", 40 * Ms);  // the Esc was decided before these arrived
  EXPECT_EQ(Drain(d), (Bytes{27, '[', 'A'}));
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAfterTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b[1;5", 0);
  d.TimePassed(30 * Ms);
  // Unlike a lone Esc, a sequence that was begun and never finished gives no key at all, not even
  // 27. The x after it is then plain text and not the sequence's last byte.
  EXPECT_EQ(Drain(d), Bytes{});
  d.Feed("x", 31 * Ms);
  EXPECT_EQ(Drain(d), Bytes{'x'});
}

TEST(KeyDecoder, EndOfInputGivesEscForEver) {
  KeyDecoder d;
  // The a is complete and must still be handed out after the end; the unfinished sequence behind
  // it must not show up as a key.
  d.Feed("a\x1b[1", 0);
  d.EndOfInput();
  uint8_t k = 0;
  ASSERT_TRUE(d.TakeKey(k));
  EXPECT_EQ(k, 'a');
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(d.TakeKey(k));
    EXPECT_EQ(k, 27);
  }
  // A caller that asks for a queued key before taking one gets a yes here too, so it does not wait
  // on an input that has ended.
  EXPECT_TRUE(d.KeyQueued());
  // Bytes fed after the end are ignored, and the next key is still 27.
  d.Feed("b", 1);
  ASSERT_TRUE(d.TakeKey(k));
  EXPECT_EQ(k, 27);
}

// Extended keys go whole: a scan code that looks like Esc is no Esc, and the scan code
// of a key whose 0 was already taken stays for its reader.
TEST(KeyDecoder, DroppingKeysKeepsOnlyWholeEscKeys) {
  KeyDecoder d;
  d.Feed("a\r\x1b[3~", 1000 * Ms);
  d.TimePassed(2000 * Ms);
  d.Feed("\x1b", 2000 * Ms);
  d.TimePassed(3000 * Ms);
  d.Feed("\x1b\x1b[A\n", 3000 * Ms);  // Alt-[ would be 0 then scan 1Ah; Esc, Up, Ctrl-J here
  d.TimePassed(4000 * Ms);
  d.DropKeysExcept(27);
  // The queue held a, Enter, Del, Esc, Esc, Up and Ctrl-J, and only the two Esc keys stay.
  EXPECT_EQ(Drain(d), (Bytes{27, 27}));

  d.Feed("\x1b[B\x1b[3~", 5000 * Ms);  // Down, Del
  // Starts at something other than 0, so that the check below proves TakeKey wrote the 0.
  uint8_t k = 9;
  ASSERT_TRUE(d.TakeKey(k));
  EXPECT_EQ(k, 0);
  d.DropKeysExcept(27);
  EXPECT_EQ(Drain(d), (Bytes{0x50}));  // Down's scan code; Del is gone
  // No 0 has been taken this time, so both bytes of Del are dropped.
  d.Feed("\x1b[3~", 6000 * Ms);
  d.DropKeysExcept(27);
  EXPECT_EQ(Drain(d), Bytes{});
}

TEST(KeyDecoder, TerminalDescriptionKeysComeFirst) {
  KeyDecoder d;
  d.AddKeyString("\x1bo", {0, 0x47});   // would be Alt-O otherwise
  d.AddKeyString("\x1b[25~", {0, 0x3C});  // would be an unknown key otherwise
  d.Feed("\x1b", 0);
  d.Feed("o", 1);
  d.Feed("\x1b[2", 2);
  d.Feed("5~", 3);
  // Shares its start with the added "\x1b[25~" but ends earlier, so it must still come out as the
  // built-in Ins.
  d.Feed("\x1b[2~", 4);
  EXPECT_EQ(Drain(d), (Bytes{0, 0x47, 0, 0x3C, 0, 0x52}));
}

}  // namespace
}  // namespace kestro::test
