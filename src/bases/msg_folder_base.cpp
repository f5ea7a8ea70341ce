// Each file is one stored message as FTS-0001 gives it: a header of 190 bytes, then the
// text up to a NUL. OPUS keeps binary dates inside the same 190 bytes, so the text starts
// at the same place.
#include "bases/msg_folder_base.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "bases/base_file.h"

namespace kestro {

namespace {

constexpr size_t HeaderBytes = 190;

// The number of a name like "123.msg" in any case; 0 for any other name.
uint64_t MessageNumber(std::string_view name) {
  const size_t dot = name.size() >= 5 ? name.size() - 4 : 0;
  if (dot == 0 || name[dot] != '.') return 0;
  const std::string_view ext = name.substr(dot + 1);
  for (size_t i = 0; i < 3; ++i)
    if ((ext[i] | 0x20) != "msg"[i]) return 0;
  uint64_t n = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9' || i >= 10) return 0;
    n = n * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return n;
}

class MsgFolderBase final : public MessageBase {
 public:
  explicit MsgFolderBase(DosFiles& files) : files_(files), file_(files) {}

  int Open(const std::string& folder, std::string& failedPath) {
    std::string host = files_.Resolve(folder.empty() ? "." : folder);
    std::vector<std::string> names;
    if (const int err = host::ListDirectory(host, names)) {
      failedPath = folder;
      return err;
    }
    if (!host.empty() && host.back() != host::Separator) host += host::Separator;
    for (std::string& name : names)
      if (const uint64_t n = MessageNumber(name)) numbered_.emplace_back(n, host + name);
    std::sort(numbered_.begin(), numbered_.end());
    return 0;
  }

  size_t total() const override { return numbered_.size(); }
  int error() const override { return error_; }

  Got Next(BaseMessage& message) override {
    if (next_ >= numbered_.size() || error_) return Got::End;
    const std::string& path = numbered_[next_++].second;
    // Each file is open only while it is read: a tosser may purge the folder meanwhile.
    if (file_.Open(path) != 0) return Got::Spoiled;
    std::string_view bytes;
    const bool tooBig = file_.size() > static_cast<long long>(MaxMessageBytes);
    error_ = tooBig ? 0 : file_.Read(0, static_cast<size_t>(file_.size()), bytes);
    const int closed = file_.Close();
    if (error_) return Got::End;
    if (closed) {
      error_ = closed;
      return Got::End;
    }
    if (tooBig || bytes.size() < HeaderBytes) return Got::Spoiled;
    text_.assign(bytes.substr(HeaderBytes));  // the window goes with the file
    message.text = std::string_view(text_).substr(0, text_.find('\0'));
    message.control = {};
    return Got::Message;
  }

 private:
  DosFiles& files_;
  BaseFile file_;
  std::vector<std::pair<uint64_t, std::string>> numbered_;
  size_t next_ = 0;
  int error_ = 0;
  std::string text_;
};

}  // namespace

std::unique_ptr<MessageBase> OpenMsgFolderBase(DosFiles& files, const std::string& folder, int& err,
                                               std::string& failedPath) {
  auto base = std::make_unique<MsgFolderBase>(files);
  err = base->Open(folder, failedPath);
  if (err) return nullptr;
  return base;
}

}  // namespace kestro
