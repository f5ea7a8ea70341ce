// Writers of small message bases for the tests and benchmarks: JAM, Squish and *.MSG laid
// out as their documents give them, with only the fields a reader looks at filled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::test {

struct StoredMessage {
  std::string text;     // lines ending in CR
  std::string kludges;  // each after a ^A, as Squish keeps them ("\x01CHRS: CP866 2")
  bool deleted = false;
};

inline void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The kludges one by one, without their ^A.
inline std::vector<std::string> KludgeList(std::string_view kludges) {
  std::vector<std::string> out;
  for (size_t at = kludges.find('\x01'); at != std::string_view::npos;) {
    const size_t next = kludges.find('\x01', at + 1);
    out.emplace_back(kludges.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    at = next;
  }
  return out;
}

class JamWriter {
 public:
  explicit JamWriter(const std::filesystem::path& base)
      : jhr_(base.string() + ".jhr", std::ios::binary), jdt_(base.string() + ".jdt", std::ios::binary),
        jdx_(base.string() + ".jdx", std::ios::binary) {
    std::string fixed = std::string("JAM\0", 4);
    PutLe(fixed, 0, 4);   // created
    PutLe(fixed, 0, 4);   // mod counter
    PutLe(fixed, 0, 4);   // active messages
    PutLe(fixed, 0, 4);   // password CRC
    PutLe(fixed, 1, 4);   // base message number
    fixed.resize(1024, '\0');
    jhr_ << fixed;
    headerAt_ = 1024;
  }

  void Add(const StoredMessage& m) {
    std::string fields;
    for (const std::string& k : KludgeList(m.kludges)) {
      PutLe(fields, 2000, 2);
      PutLe(fields, 0, 2);
      PutLe(fields, k.size(), 4);
      fields += k;
    }
    std::string h = std::string("JAM\0", 4);
    PutLe(h, 1, 2);                         // revision
    PutLe(h, 0, 2);
    PutLe(h, fields.size(), 4);             // subfield length
    for (int i = 0; i < 9; ++i) PutLe(h, 0, 4);  // times read .. date processed
    PutLe(h, ++number_, 4);                 // message number
    PutLe(h, m.deleted ? 0x80000000u : 0, 4);  // attribute
    PutLe(h, 0, 4);                         // attribute 2
    PutLe(h, textAt_, 4);
    PutLe(h, m.text.size(), 4);
    PutLe(h, 0, 4);                         // password CRC
    PutLe(h, 0, 4);                         // cost
    std::string idx;
    PutLe(idx, 0, 4);
    PutLe(idx, headerAt_, 4);
    jhr_ << h << fields;
    jdt_ << m.text;
    jdx_ << idx;
    headerAt_ += h.size() + fields.size();
    textAt_ += m.text.size();
  }

 private:
  std::ofstream jhr_, jdt_, jdx_;
  uint64_t headerAt_ = 0, textAt_ = 0;
  uint32_t number_ = 0;
};

inline void WriteJam(const std::filesystem::path& base, const std::vector<StoredMessage>& messages) {
  JamWriter w(base);
  for (const StoredMessage& m : messages) w.Add(m);
}

inline void WriteSquish(const std::filesystem::path& base, const std::vector<StoredMessage>& messages) {
  std::string frames, index;
  const size_t first = 256;
  std::vector<size_t> at;
  for (const StoredMessage& m : messages) {
    at.push_back(first + frames.size());
    std::string control = m.kludges + std::string(1, '\0');
    const size_t total = 238 + control.size() + m.text.size();
    std::string f;
    PutLe(f, 0xAFAE4453u, 4);
    PutLe(f, 0, 4);  // next, patched below
    PutLe(f, 0, 4);  // prev
    PutLe(f, total, 4);
    PutLe(f, total, 4);
    PutLe(f, control.size(), 4);
    PutLe(f, 0, 2);
    PutLe(f, 0, 2);
    f += std::string(238, '\0') + control + m.text;
    frames += f;
    PutLe(index, at.back(), 4);
    PutLe(index, at.size(), 4);
    PutLe(index, 0, 4);
  }
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    std::string next;
    PutLe(next, at[i + 1], 4);
    frames.replace(at[i] - first + 4, 4, next);
  }
  std::string header;
  PutLe(header, 256, 2);
  PutLe(header, 0, 2);
  PutLe(header, messages.size(), 4);
  PutLe(header, messages.size(), 4);
  PutLe(header, 0, 4);
  PutLe(header, 0, 4);
  PutLe(header, messages.size() + 1, 4);
  header += std::string(80, '\0');
  PutLe(header, at.empty() ? 0 : at.front(), 4);
  PutLe(header, at.empty() ? 0 : at.back(), 4);
  header.resize(256, '\0');
  std::ofstream(base.string() + ".sqd", std::ios::binary) << header << frames;
  std::ofstream(base.string() + ".sqi", std::ios::binary) << index;
}

inline void WriteMsgFolder(const std::filesystem::path& folder, const std::vector<StoredMessage>& messages) {
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const StoredMessage& m : messages) {
    std::string text = m.text;
    // *.MSG keeps its kludges in the text, each a line of its own.
    std::string kludgeLines;
    for (const std::string& k : KludgeList(m.kludges)) kludgeLines += "\x01" + k + "\r";
    // An echomail message begins with its AREA: line, the kludges after it.
    const size_t areaLine = text.rfind("AREA:", 0) == 0 ? text.find('\r') + 1 : 0;
    text.insert(areaLine, kludgeLines);
    std::ofstream(folder / (std::to_string(++n) + ".msg"), std::ios::binary) << std::string(190, '\0') << text << '\0';
  }
}

}  // namespace kestro::test
