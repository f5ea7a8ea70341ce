/*
 * Decodes a terminal's byte stream into a queue of DOS key bytes. Feed appends input to pending_,
 * and Process takes one unit after another off its front through DecodeFront, which picks the
 * escape, UTF-8 or single-byte path. Those paths end in Plain or Extended, which fill the queue
 * that TakeKey empties. A unit that is cut short stays in pending_ until more input arrives or,
 * once Deadline has passed, TimePassed settles it with final set. Bracketed paste markers switch
 * pasting_, which changes what the same paths let through.
 */
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kestro {

namespace {

constexpr uint8_t Esc = KeyEsc;
// Longest sequence or terminal string kept while waiting for its end; beyond that the
// bytes are garbage and dropped.
constexpr size_t MaxSequence = 64;
constexpr size_t MaxString = 4096;

// Modifier bits as the xterm parameter (1 + bits) carries them.
constexpr unsigned Shift = 1, Alt = 2, Ctrl = 4;

// "a;b:c;d" split into numbers; sub-parameters after ':' go to sub (first one only).
struct Params {
  std::array<unsigned, 4> value{};
  std::array<unsigned, 4> sub{};
  size_t count = 0;
  // A zero counts as missing, so "5" and "5;0" both give 1 for At(1, 1), which stands for no
  // modifiers.
  unsigned At(size_t i, unsigned fallback) const { return i < count && value[i] ? value[i] : fallback; }
};

// For "1;5:3" this gives value {1, 5}, sub[1] = 3 and count 2. Fields past the fourth are ignored,
// and bytes that are neither digits nor separators are skipped.
Params ParseParams(std::string_view text) {
  Params p;
  size_t i = 0;
  bool inSub = false;
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      if (++i >= p.value.size()) break;
      inSub = false;
      continue;
    }
    any = true;
    if (c == ':') {
      inSub = true;
      continue;
    }
    if (c < '0' || c > '9') continue;
    unsigned& slot = inSub ? p.sub[i] : p.value[i];
    // The bound stops a long run of digits from wrapping round: a slot can reach 999999 at most,
    // and further digits are ignored.
    if (slot < 100000) slot = slot * 10 + static_cast<unsigned>(c - '0');
  }
  // Empty text has no fields, while a lone ";" has two empty ones.
  p.count = any || i > 0 ? std::min(i + 1, p.value.size()) : 0;
  return p;
}

// Parameter 5 gives 4 (Ctrl) and 6 gives 5 (Shift with Ctrl); 0 and 1 both mean no modifiers.
unsigned Modifiers(unsigned param) { return param > 1 ? param - 1 : 0; }

}  // namespace

void KeyDecoder::AddKeyString(std::string_view sequence, std::vector<uint8_t> bytes) {
  // DecodeFront looks at these strings only when the front byte is Esc. A lone Esc is refused
  // because it would match at the start of any sequence and hide the rest.
  if (sequence.size() < 2 || static_cast<uint8_t>(sequence[0]) != Esc || bytes.empty()) return;
  keyStrings_.push_back({std::string(sequence), std::move(bytes)});
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now) {
  if (ended_) return;
  // Must run before the append: an Esc that has already timed out has to become a key on its own,
  // or a '[' typed later would join it as the start of a sequence.
  TimePassed(now);
  pending_.append(bytes);
  lastInput_ = now;
  Process(false);
}

void KeyDecoder::TimePassed(int64_t now) {
  if (!pending_.empty() && now - lastInput_ >= EscTimeoutNanos) Process(true);
}

void KeyDecoder::EndOfInput() {
  if (ended_) return;
  Process(true);
  ended_ = true;
}

void KeyDecoder::DropKeysExcept(uint8_t kept) {
  std::deque<uint8_t> left;
  size_t i = 0;
  // The caller already holds the 0, so its scan code must stay in front. With 3 kept, the queue
  // {3Bh, 'a', 3} becomes {3Bh, 3}; without this the caller would take the 3 for the scan code.
  if (scanNext_ && !keys_.empty()) left.push_back(keys_[i++]);  // the rest of a key half taken
  for (; i < keys_.size(); ++i) {
    if (keys_[i] == 0)
      ++i;  // and its scan code
    else if (keys_[i] == kept)
      left.push_back(kept);
  }
  keys_.swap(left);
}

std::optional<int64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return lastInput_ + EscTimeoutNanos;
}

bool KeyDecoder::TakeKey(uint8_t& key) {
  if (!keys_.empty()) {
    key = keys_.front();
    keys_.pop_front();
    // A byte taken as a scan code never starts another extended key, even if it is 0 itself.
    scanNext_ = !scanNext_ && key == 0;
    return true;
  }
  // Keys still queued come out first. After that this returns true without end, so a loop that
  // drains keys until false would not stop once the input has ended.
  if (ended_) {
    key = KeyEsc;
    return true;
  }
  return false;
}

void KeyDecoder::Process(bool final) {
  while (!pending_.empty()) {
    size_t consumed = 0;
    const bool escape = static_cast<uint8_t>(pending_[0]) == Esc;
    const size_t keysBefore = keys_.size();
    // Read before decoding, because the end marker clears pasting_ while it is being decoded.
    const bool wasPasting = pasting_;
    const Match m = DecodeFront(consumed, final);
    if (m == Match::Incomplete) {
      if (!final) return;
      pending_.clear();
      return;
    }
    // Inside a paste only the end marker counts; anything else that looks like a key
    // sequence is dropped so that pasted text can never act as commands.
    if (wasPasting && escape) keys_.resize(keysBefore);
    // At least one byte goes on each turn, so the loop always ends.
    pending_.erase(0, std::max<size_t>(consumed, 1));
  }
}

KeyDecoder::Match KeyDecoder::DecodeFront(size_t& consumed, bool final) {
  const auto b = static_cast<uint8_t>(pending_[0]);
  if (b == Esc) {
    for (const KeyString& k : keyStrings_) {
      // The first match in the order of adding wins, even when a longer string added later begins
      // the same way.
      if (pending_.starts_with(k.sequence)) {
        consumed = k.sequence.size();
        for (uint8_t byte : k.bytes) keys_.push_back(byte);
        return Match::Key;
      }
    }
    // Bytes that may still grow into a named string are held back, even if the built-in forms
    // could decode them already. On the final pass this wait is skipped and the built-in forms get
    // them.
    if (!final) {
      for (const KeyString& k : keyStrings_)
        if (k.sequence.starts_with(pending_)) return Match::Incomplete;
    }
    return DecodeEscape(consumed, final);
  }
  if (b >= 0x80) {
    if (input_ == Charset::Utf8) return DecodeUtf8(consumed, final);
    consumed = 1;
    const char32_t ch = DecodeChar(input_, pending_, 0).ch;
    if (!IsEscape(ch)) Character(ch, 0);
    return Match::Key;
  }
  consumed = 1;
  if (pasting_) {
    if (b == '\r' || b == '\n') {
      // Line ends before the first text give nothing, a run of them gives one blank, and those at
      // the end are dropped. Pasting CR LF "ab" CR LF "cd" LF queues "ab cd". Plain adds the blank
      // when the next character comes.
      pasteSpace_ = pasteStarted_;
    } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
      Plain(b == '\t' ? ' ' : b);
    }
    return Match::Key;
  }
  // A plain 0 in the queue would be read as the start of an extended key, so it goes out as the
  // pair 0, 03h.
  if (b == 0) {
    Extended(scan::CtrlAt);  // as the PC keyboard gives it
  } else if (b == KeyDelete) {
    // Many terminals send 127 for the Backspace key; the Delete key arrives as a sequence instead.
    Plain(KeyBackspace);
  } else {
    Plain(b);
  }
  return Match::Key;
}

KeyDecoder::Match KeyDecoder::DecodeEscape(size_t& consumed, bool final) {
  if (pending_.size() == 1) {
    if (!final) return Match::Incomplete;
    consumed = 1;
    if (!pasting_) Plain(27);
    return Match::Key;
  }
  const auto b1 = static_cast<uint8_t>(pending_[1]);
  Match m = Match::None;
  switch (b1) {
    case '[': m = DecodeCsi(consumed); break;
    case 'O': m = DecodeSs3(consumed); break;
    case 'P': case ']': case '_': case '^': case 'X': m = DecodeString(2, consumed); break;
    case Esc:
      // Esc pressed twice, or Esc before a sequence: the first one is the Esc key.
      consumed = 1;
      // The second Esc stays in pending_ and is decoded afresh: ESC ESC [ A gives Esc and then Up.
      Plain(27);
      return Match::Key;
    default:
      if (b1 >= 0x80) {
        // Alt with a non-ASCII character: no DOS key, dropped with its character.
        size_t len = 1;
        while (input_ == Charset::Utf8 && 1 + len < pending_.size() &&
               (static_cast<uint8_t>(pending_[1 + len]) & 0xC0) == 0x80)
          ++len;
        if (input_ != Charset::Utf8) {
          consumed = 2;
          return Match::Key;
        }
        // The length is counted from the continuation bytes, not read from the lead byte. ESC C3
        // A9 with nothing behind it therefore waits for the next byte or the timeout.
        if (!final && 1 + len == pending_.size() && len < 4) return Match::Incomplete;
        consumed = 1 + len;
        return Match::Key;
      }
      consumed = 2;
      // ESC x becomes 0, 2Dh. Characters for which AltScan returns 0 are swallowed together with
      // the ESC.
      if (const uint8_t scan = AltScan(b1)) Extended(scan);
      return Match::Key;
  }
  // Once the wait is over, a cut-off sequence such as ESC [ 1 is dropped whole. It gives no Esc
  // key, and its tail is not taken for typed text.
  if (m == Match::Incomplete && final) {
    consumed = pending_.size();
    return Match::Key;
  }
  return m;
}

KeyDecoder::Match KeyDecoder::DecodeString(size_t start, size_t& consumed) {
  for (size_t i = start; i < pending_.size(); ++i) {
    const auto c = static_cast<uint8_t>(pending_[i]);
    if (c == 0x07) {
      consumed = i + 1;
      return Match::Key;
    }
    if (c == Esc) {
      if (i + 1 == pending_.size()) return Match::Incomplete;
      // Any other byte after the ESC means a new sequence has begun; the string ends before that
      // ESC, which is decoded next.
      consumed = pending_[i + 1] == '\\' ? i + 2 : i;
      return Match::Key;
    }
  }
  if (pending_.size() > MaxString) {
    consumed = pending_.size();
    return Match::Key;
  }
  return Match::Incomplete;
}

KeyDecoder::Match KeyDecoder::DecodeCsi(size_t& consumed) {
  // The Linux console's F1-F5: ESC [ [ A .. E.
  if (pending_.size() >= 3 && pending_[2] == '[') {
    if (pending_.size() < 4) return Match::Incomplete;
    consumed = 4;
    const char f = pending_[3];
    if (f >= 'A' && f <= 'E') Function(f - 'A' + 1, 0);
    return Match::Key;
  }
  size_t i = 2;
  while (i < pending_.size()) {
    const auto c = static_cast<uint8_t>(pending_[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x7E) {
      // Broken off by a control byte or another ESC: drop what came so far.
      consumed = i;
      return Match::Key;
    }
    ++i;
  }
  if (i == pending_.size()) {
    if (pending_.size() > MaxSequence) {
      consumed = pending_.size();
      return Match::Key;
    }
    return Match::Incomplete;
  }
  const char final = pending_[i];
  const std::string_view body(pending_.data() + 2, i - 2);
  consumed = i + 1;
  const bool privateMarker = !body.empty() && body[0] >= '<' && body[0] <= '?';
  const bool intermediate = body.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos;
  if (final == 'M' && body.empty()) {
    // An old-style mouse report carries three raw bytes after it.
    if (pending_.size() < consumed + 3) return Match::Incomplete;
    // Left in pending_, these three bytes would be decoded as typed characters.
    consumed += 3;
    return Match::Key;
  }
  if (privateMarker || intermediate) return Match::Key;  // replies and reports, not keys
  const Params p = ParseParams(body);
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
      // ESC [ 1 ; 5 C has modifier parameter 5, hence Ctrl, and queues 0, 74h. ESC [ C has no
      // parameters and falls back to 1, the plain key.
      Cursor(final, Modifiers(p.At(1, 1)));
      break;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with an arrow
      Cursor(static_cast<char>(final - 'a' + 'A'), Shift);
      break;
    case 'P': case 'Q': case 'R': case 'S':
      Function(final - 'P' + 1, Modifiers(p.At(1, 1)));
      break;
    case 'Z':
      Extended(0x0F);  // Shift-Tab
      break;
    case '~':
      // modifyOtherKeys: CSI 27 ; modifiers ; character ~
      if (p.At(0, 0) == 27) Character(p.At(2, 0), Modifiers(p.At(1, 1)));
      else Tilde(p.At(0, 0), Modifiers(p.At(1, 1)));
      break;
    case '^':  // rxvt: Ctrl
      Tilde(p.At(0, 0), Ctrl);
      break;
    case '$':  // rxvt: Shift
      Tilde(p.At(0, 0), Shift);
      break;
    case '@':  // rxvt: Ctrl-Shift
      Tilde(p.At(0, 0), Ctrl | Shift);
      break;
    case 'u':
      // The kitty keyboard protocol; an event type 3 is a release, not a key.
      if (p.count > 1 && p.sub[1] == 3) break;
      // ESC [ 97 ; 5 u is 'a' with Ctrl, which Character turns into the plain byte 1.
      Character(p.At(0, 0), Modifiers(p.At(1, 1)));
      break;
    default:
      break;  // focus reports and the like
  }
  return Match::Key;
}

KeyDecoder::Match KeyDecoder::DecodeSs3(size_t& consumed) {
  size_t i = 2;
  while (i < pending_.size() && ((pending_[i] >= '0' && pending_[i] <= '9') || pending_[i] == ';')) ++i;
  if (i == pending_.size()) return Match::Incomplete;
  const auto final = static_cast<uint8_t>(pending_[i]);
  if (final < 0x40 || final > 0x7E) {
    // The byte that broke the sequence is not consumed and is decoded next by itself.
    consumed = i;
    return Match::Key;
  }
  consumed = i + 1;
  const Params p = ParseParams(std::string_view(pending_.data() + 2, i - 2));
  // The modifier may be the sole parameter or the second one: ESC O 5 P and ESC O 1 ; 5 P are both
  // Ctrl-F1.
  const unsigned mods = Modifiers(p.count > 1 ? p.At(1, 1) : p.At(0, 1));
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
      Cursor(static_cast<char>(final), mods);
      break;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Ctrl with an arrow
      Cursor(static_cast<char>(final - 'a' + 'A'), Ctrl);
      break;
    case 'P': case 'Q': case 'R': case 'S':
      Function(final - 'P' + 1, mods);
      break;
    case 'M':
      Plain(KeyEnter);  // keypad Enter
      break;
    default:
      // The keypad in application mode: j..y are * + , - . / 0..9, X is =.
      if (final >= 'j' && final <= 'y') Plain(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
      else if (final == 'X') Plain('=');
      break;
  }
  return Match::Key;
}

KeyDecoder::Match KeyDecoder::DecodeUtf8(size_t& consumed, bool final) {
  const auto lead = static_cast<uint8_t>(pending_[0]);
  size_t len = 0;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    ch = lead & 0x07;
  } else {
    consumed = 1;  // a stray continuation byte or an invalid lead
    return Match::Key;
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= pending_.size()) {
      if (final) {
        consumed = pending_.size();
        return Match::Key;
      }
      return Match::Incomplete;
    }
    const auto c = static_cast<uint8_t>(pending_[i]);
    // The second byte also rules out overlong forms, surrogates and values past U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (c < lo || c > hi) {
      // Only the bytes before the bad one are dropped: C3 followed by 'a' still types the 'a'.
      consumed = i;
      return Match::Key;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 2h, 82h, 20ACh.
    ch = (ch << 6) | (c & 0x3F);
  }
  consumed = len;
  Character(ch, 0);
  return Match::Key;
}

void KeyDecoder::Plain(uint8_t byte) {
  if (pasting_) {
    if (pasteSpace_) keys_.push_back(' ');
    pasteSpace_ = false;
    pasteStarted_ = true;
  }
  keys_.push_back(byte);
}

void KeyDecoder::Extended(uint8_t scan) {
  // Pasted text yields plain bytes only, so a pasted letter missing from the key set vanishes
  // without the NoSuchLetter key.
  if (pasting_) return;
  // The 0 and its scan code must be queued together; TakeKey and DropKeysExcept rely on the pair.
  keys_.push_back(0);
  keys_.push_back(scan);
}

void KeyDecoder::Character(char32_t ch, unsigned modifiers) {
  // Alt is settled first, so Alt with a character that has no scan code gives nothing rather than
  // the bare character.
  if (modifiers & Alt) {
    if (const uint8_t scan = AltScan(ch)) Extended(scan);
    return;
  }
  switch (ch) {
    case KeyEnter: Plain((modifiers & Ctrl) ? KeyCtrlEnter : KeyEnter); return;
    case KeyTab:
      if (modifiers & Shift) Extended(scan::ShiftTab); else Plain(KeyTab);
      return;
    case KeyBackspace: case KeyDelete: Plain(KeyBackspace); return;
    case KeyEsc: Plain(KeyEsc); return;
    default: break;
  }
  if (modifiers & Ctrl) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_')) {
      // The low five bits are the control code: 'c' (63h) gives 3, and '@' gives 0, which needs
      // the extended form.
      const auto code = static_cast<uint8_t>(ch & 0x1F);
      if (code == 0) Extended(scan::CtrlAt); else Plain(code);
      return;
    }
    if (ch == ' ') {
      Extended(scan::CtrlAt);
      return;
    }
  }
  if (ch < 0x20 && ch != 0) {
    Plain(static_cast<uint8_t>(ch));
    return;
  }
  std::string bytes;
  // One character may become several bytes, queued as separate plain keys. A letter the key set
  // cannot express is reported as its own key; other such characters are dropped silently.
  if (!TypedBytes(keySet_, ch, bytes)) {
    if (IsTypedLetter(ch)) Extended(scan::NoSuchLetter);
    return;
  }
  for (const char c : bytes) Plain(static_cast<uint8_t>(c));
}

void KeyDecoder::Cursor(char final, unsigned modifiers) {
  CursorScan s{};
  switch (final) {
    case 'A': s = UpScan; break;
    case 'B': s = DownScan; break;
    case 'C': s = RightScan; break;
    case 'D': s = LeftScan; break;
    case 'H': s = HomeScan; break;
    case 'F': s = EndScan; break;
    default: return;
  }
  // Ctrl wins over Alt, and Shift makes no difference here, so a shifted arrow is the plain arrow.
  Extended((modifiers & Ctrl) ? s.ctrl : (modifiers & Alt) ? s.alt : s.plain);
}

void KeyDecoder::Tilde(unsigned number, unsigned modifiers) {
  CursorScan s{};
  switch (number) {
    case 1: case 7: s = HomeScan; break;
    case 2: s = InsScan; break;
    case 3: s = DelScan; break;
    case 4: case 8: s = EndScan; break;
    case 5: s = PgUpScan; break;
    case 6: s = PgDnScan; break;
    // The numbering skips 16 and 22, hence the three offsets: 15 is F5, 17 is F6, 21 is F10 and 23
    // is F11.
    case 11: case 12: case 13: case 14: case 15: Function(static_cast<int>(number) - 10, modifiers); return;
    case 17: case 18: case 19: case 20: case 21: Function(static_cast<int>(number) - 11, modifiers); return;
    case 23: case 24: Function(static_cast<int>(number) - 12, modifiers); return;
    case 200:
      pasting_ = true;
      // A line end that closed the previous paste may have left pasteSpace_ set; it must not put a
      // blank into this one.
      pasteSpace_ = pasteStarted_ = false;
      return;
    case 201:
      pasting_ = false;
      return;
    default: return;
  }
  Extended((modifiers & Ctrl) ? s.ctrl : (modifiers & Alt) ? s.alt : s.plain);
}

void KeyDecoder::Function(int number, unsigned modifiers) {
  // A number outside 1 to 12 gives 0 and queues nothing. Shift-F3 is 54h + 2 = 56h; when several
  // modifiers are held, Ctrl wins over Alt and Alt over Shift.
  if (const uint8_t s = FunctionScan(number, modifiers & Shift, modifiers & Ctrl, modifiers & Alt)) Extended(s);
}

}  // namespace kestro
