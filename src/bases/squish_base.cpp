// The layout is the one of the Squish developers' kit: a base header of 256 bytes, then
// frames, each a header of 28 bytes, the message header (XMSG, 238 bytes), its control
// information and its text; the index holds 12 bytes per message, the frame's offset
// first.
#include "bases/squish_base.h"

#include <string_view>
#include <unordered_set>

#include "bases/base_file.h"
#include "bases/little_endian.h"

namespace kestro {

namespace {

constexpr size_t BaseHeaderBytes = 256;
constexpr size_t BeginFrameAt = 104;  // in the base header, after the base name
constexpr size_t FrameHeaderBytes = 28;
constexpr uint32_t FrameId = 0xAFAE4453;
constexpr uint16_t NormalFrame = 0;
constexpr size_t XmsgBytes = 238;
constexpr size_t IndexRecordBytes = 12;
// Frame header fields.
constexpr size_t NextFrameAt = 4, MessageLengthAt = 16, ControlLengthAt = 20, FrameTypeAt = 24;

class SquishBase final : public MessageBase {
 public:
  explicit SquishBase(DosFiles& files) : data_(files), index_(files) {}

  int Open(DosFiles& files, const std::string& basePath, std::string& failedPath) {
    if (const int err = data_.Open(files.Resolve(basePath + ".sqd"))) {
      failedPath = basePath + ".sqd";
      return err;
    }
    // The index only speeds the way and orders it; the frames are the messages.
    if (index_.Open(files.Resolve(basePath + ".sqi")) == 0 && index_.size() >= static_cast<long long>(IndexRecordBytes)) {
      byIndex_ = true;
      total_ = static_cast<size_t>(index_.size() / static_cast<long long>(IndexRecordBytes));
      return 0;
    }
    index_.Close();
    std::string_view header;
    if (const int err = data_.Read(0, BaseHeaderBytes, header)) return err;
    if (header.size() == BaseHeaderBytes) {
      total_ = Le32(header, 4);  // num_msg
      frame_ = Le32(header, BeginFrameAt);
    }
    return 0;
  }

  size_t total() const override { return total_; }
  int error() const override { return error_; }

  Got Next(BaseMessage& message) override {
    if (error_) return Got::End;
    long long at = 0;
    if (byIndex_) {
      if (next_ >= total_) return Got::End;
      std::string_view record;
      if ((error_ = index_.Read(static_cast<long long>(next_++ * IndexRecordBytes), IndexRecordBytes, record))) return Got::End;
      at = Le32(record, 0);
    } else {
      // A chain that comes back on itself, or runs past the file, ends here.
      if (frame_ < static_cast<long long>(BaseHeaderBytes) || frame_ >= data_.size() || !seen_.insert(frame_).second) return Got::End;
      at = frame_;
      frame_ = 0;
    }
    std::string_view header;
    if ((error_ = data_.Read(at, FrameHeaderBytes, header))) return Got::End;
    if (header.size() < FrameHeaderBytes || Le32(header, 0) != FrameId) return Got::Spoiled;
    if (!byIndex_) frame_ = Le32(header, NextFrameAt);
    const uint32_t length = Le32(header, MessageLengthAt);
    const uint32_t controlLength = Le32(header, ControlLengthAt);
    if (Le16(header, FrameTypeAt) != NormalFrame) return byIndex_ ? Got::Spoiled : Got::Deleted;
    if (length > MaxMessageBytes || length < XmsgBytes || controlLength > length - XmsgBytes ||
        at + static_cast<long long>(FrameHeaderBytes) + length > data_.size())
      return Got::Spoiled;
    std::string_view body;
    if ((error_ = data_.Read(at + static_cast<long long>(FrameHeaderBytes), length, body))) return Got::End;
    if (body.size() < length) return Got::Spoiled;
    const std::string_view control = body.substr(XmsgBytes, controlLength);
    message.control = control.substr(0, control.find('\0'));
    const std::string_view text = body.substr(XmsgBytes + controlLength);
    message.text = text.substr(0, text.find('\0'));
    return Got::Message;
  }

 private:
  BaseFile data_, index_;
  bool byIndex_ = false;
  size_t total_ = 0;
  size_t next_ = 0;
  long long frame_ = 0;
  std::unordered_set<long long> seen_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<MessageBase> OpenSquishBase(DosFiles& files, const std::string& basePath, int& err,
                                            std::string& failedPath) {
  auto base = std::make_unique<SquishBase>(files);
  err = base->Open(files, basePath, failedPath);
  if (err) return nullptr;
  return base;
}

}  // namespace kestro
