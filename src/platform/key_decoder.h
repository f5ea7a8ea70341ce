// Turns the bytes a terminal sends for key presses into DOS key bytes: a plain
// byte, or 0 followed by a scan code. Pure: bytes and time stamps in, keys out.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"

namespace kestro {

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int64_t EscTimeoutNanos = 25'000'000;

  // A key string the terminal's description names (terminfo); matched before the
  // built-in forms. bytes is the DOS key (one byte, or 0 and a scan code).
  void AddKeyString(std::string_view sequence, std::vector<uint8_t> bytes);

  // Bytes read from the terminal at time now (monotonic nanoseconds).
  void Feed(std::string_view bytes, int64_t now);
  // Time moved on without input: a lone ESC older than the timeout becomes Esc, an
  // unfinished sequence is dropped.
  void TimePassed(int64_t now);
  // The input is gone (end of file, hang-up): from now on every key is Esc.
  void EndOfInput();

  // When TimePassed must run next to settle the bytes held back, if any are.
  std::optional<int64_t> Deadline() const;

  // The set the terminal sends text in (UTF-8 or its 8-bit set), and the set a typed
  // character is given to the program in (TypedBytes).
  void SetCharsets(Charset input, Charset keys) {
    input_ = input;
    keySet_ = keys;
  }

  bool KeyQueued() const { return !keys_.empty() || ended_; }
  bool TakeKey(uint8_t& key);
  // Drops every queued key but the plain byte `kept`; an extended key goes whole, even
  // when its first byte was already taken.
  void DropKeysExcept(uint8_t kept);
  bool ended() const { return ended_; }
  bool PressedKeyQueued() const { return !keys_.empty(); }

 private:
  enum class Match { Key, Incomplete, None };
  // Decodes one unit at the front of pending_; consumed is how many bytes it took.
  Match DecodeFront(size_t& consumed, bool final);
  Match DecodeEscape(size_t& consumed, bool final);
  Match DecodeCsi(size_t& consumed);
  Match DecodeSs3(size_t& consumed);
  Match DecodeString(size_t start, size_t& consumed);
  Match DecodeUtf8(size_t& consumed, bool final);
  void Process(bool final);

  void Plain(uint8_t byte);
  void Extended(uint8_t scan);
  void Character(char32_t ch, unsigned modifiers);
  void Cursor(char final, unsigned modifiers);
  void Tilde(unsigned number, unsigned modifiers);
  void Function(int number, unsigned modifiers);

  struct KeyString {
    std::string sequence;
    std::vector<uint8_t> bytes;
  };
  std::vector<KeyString> keyStrings_;
  std::string pending_;
  int64_t lastInput_ = 0;
  std::deque<uint8_t> keys_;
  bool ended_ = false;
  bool scanNext_ = false;  // the 0 of an extended key was taken; its scan code is next
  bool pasting_ = false;
  bool pasteSpace_ = false;   // a line end inside a paste, shown as one blank if text follows
  bool pasteStarted_ = false;
  Charset input_ = Charset::Utf8;
  Charset keySet_ = Charset::Cp437;
};

}  // namespace kestro
