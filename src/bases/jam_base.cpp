// The layout is the one the JAM technical document (JAM-001) gives: a fixed header of 1024
// bytes in .jhr, then each message's header of 76 bytes and its subfields; an index
// record of 8 bytes per message number in .jdx; the texts in .jdt.
#include "bases/jam_base.h"

#include <string_view>

#include "bases/base_file.h"
#include "bases/little_endian.h"

namespace kestro {

namespace {

constexpr size_t IndexRecordBytes = 8;
constexpr size_t HeaderBytes = 76;
constexpr uint32_t NoHeader = 0xFFFFFFFF;
constexpr uint32_t DeletedAttribute = 0x80000000;
constexpr uint16_t KludgeSubfield = 2000;  // FTSKLUDGE: a kludge line without its ^A
constexpr size_t SubfieldHeadBytes = 8;
// Subfields hold names, addresses and kludges: a message's whole set is far below this.
constexpr size_t MaxSubfieldBytes = 1024 * 1024;

// Header fields, at their offsets in the 76 bytes.
constexpr size_t SubfieldLenAt = 8, AttributeAt = 52, TextOffsetAt = 60, TextLengthAt = 64;

class JamBase final : public MessageBase {
 public:
  explicit JamBase(DosFiles& files) : headers_(files), texts_(files), index_(files) {}

  int Open(DosFiles& files, const std::string& basePath, std::string& failedPath) {
    const struct { BaseFile& file; const char* ext; } parts[] = {{index_, ".jdx"}, {headers_, ".jhr"}, {texts_, ".jdt"}};
    for (const auto& p : parts) {
      const std::string path = files.Resolve(basePath + p.ext);
      if (const int err = p.file.Open(path)) {
        failedPath = basePath + p.ext;
        return err;
      }
    }
    total_ = static_cast<size_t>(index_.size() / static_cast<long long>(IndexRecordBytes));
    return 0;
  }

  size_t total() const override { return total_; }
  int error() const override { return error_; }

  Got Next(BaseMessage& message) override {
    if (next_ >= total_ || error_) return Got::End;
    const size_t number = next_++;
    std::string_view record;
    if (!Read(index_, static_cast<long long>(number * IndexRecordBytes), IndexRecordBytes, record)) return Got::End;
    if (record.size() < IndexRecordBytes) return Got::Spoiled;
    const uint32_t at = Le32(record, 4);
    if (at == NoHeader) return Got::Deleted;

    std::string_view header;
    if (!Read(headers_, at, HeaderBytes, header)) return Got::End;
    if (header.size() < HeaderBytes || header.substr(0, 4) != std::string_view("JAM\0", 4)) return Got::Spoiled;
    if (Le32(header, AttributeAt) & DeletedAttribute) return Got::Deleted;
    const uint32_t subfieldBytes = Le32(header, SubfieldLenAt);
    const long long textAt = Le32(header, TextOffsetAt);
    const uint32_t textBytes = Le32(header, TextLengthAt);
    if (textBytes > MaxMessageBytes || textAt + textBytes > texts_.size()) return Got::Spoiled;

    // The kludges first: the text's view must be the last read of its file.
    control_.clear();
    if (subfieldBytes > 0) {
      if (subfieldBytes > MaxSubfieldBytes || at + HeaderBytes + subfieldBytes > static_cast<unsigned long long>(headers_.size()))
        return Got::Spoiled;
      std::string_view fields;
      if (!Read(headers_, at + static_cast<long long>(HeaderBytes), subfieldBytes, fields)) return Got::End;
      if (!Kludges(fields)) return Got::Spoiled;
    }
    std::string_view text;
    if (!Read(texts_, textAt, textBytes, text)) return Got::End;
    if (text.size() < textBytes) return Got::Spoiled;  // cut shorter since it was opened
    message.text = text.substr(0, text.find('\0'));
    message.control = control_;
    return Got::Message;
  }

 private:
  bool Read(BaseFile& file, long long at, size_t bytes, std::string_view& out) {
    error_ = file.Read(at, bytes, out);
    return error_ == 0;
  }

  // The kludge subfields as ^A lines; false when a subfield runs past the others' end.
  bool Kludges(std::string_view fields) {
    size_t pos = 0;
    while (pos + SubfieldHeadBytes <= fields.size()) {
      const uint16_t id = Le16(fields, pos);
      const uint32_t length = Le32(fields, pos + 4);
      pos += SubfieldHeadBytes;
      if (length > fields.size() - pos) return false;
      if (id == KludgeSubfield) {
        control_ += '\x01';
        control_.append(fields.substr(pos, length));
      }
      pos += length;
    }
    return true;
  }

  BaseFile headers_, texts_, index_;
  size_t total_ = 0;
  size_t next_ = 0;
  int error_ = 0;
  std::string control_;
};

}  // namespace

std::unique_ptr<MessageBase> OpenJamBase(DosFiles& files, const std::string& basePath, int& err,
                                         std::string& failedPath) {
  auto base = std::make_unique<JamBase>(files);
  err = base->Open(files, basePath, failedPath);
  if (err) return nullptr;
  return base;
}

}  // namespace kestro
