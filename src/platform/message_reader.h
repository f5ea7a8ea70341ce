// The message, read once from start to end in large blocks and handed on line by line
// as views into the block: the same lines as TextReader gives (CR, LF or CR LF ends,
// Ctrl-Z ends the content, each line cut to a limit), without a copy per line.
//
// A message that is not a regular file (a pipe, a device) may never end: its reads
// never block for long, and the reader pauses now and then so that its caller can
// look at the keyboard.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/dos_files.h"
#include "platform/line_starts.h"

namespace kestro {

class MessageReader {
 public:
  // Below the size from which the allocator maps fresh pages, which the first reads into
  // them pay for dearly.
  static constexpr size_t DefaultBlockBytes = 64 * 1024;

  // The instructions the index is made with: the best the processor has, or at most the
  // one asked for.
  enum class Kernel { Plain, Avx2 };
  MessageReader(DosFiles& files, size_t lineLimit, size_t blockBytes = DefaultBlockBytes,
                Kernel kernel = Kernel::Avx2);
  ~MessageReader();
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  int Open(std::string_view dosPath);
  bool IsOpen() const { return fd_ >= 0; }
  // Not a regular file: it may never end, and pauses come.
  bool endless() const { return endless_; }

  enum class Got { Line, End, Pause };
  // The next line, valid until the next call. End: the content is over (end of file,
  // Ctrl-Z or a read error, see error()). Pause, from an endless message (or after
  // PauseAfterEveryBlock): a block was read, or nothing came within waitMillis.
  Got Next(std::string_view& line, int waitMillis);
  int error() const { return error_; }
  int Close();

  // Lines whose first byte is not marked are passed over without being handed out,
  // and so are empty lines; null (the start) hands out every line. `next` marks the
  // bytes that may follow, one table for each of the next few places: a line whose
  // second byte is not marked in next[0], and so on, is mostly passed over as well: one
  // that reaches a block's end may still be handed out, and a table that marks many
  // bytes is not checked. The caller still decides on what it is handed. With `next`, a
  // block that holds none of the `anchors` is passed over whole, but for its end.
  void OnlyLinesStartingWith(const std::array<bool, 256>* starts,
                             const std::vector<std::array<bool, 256>>* next = nullptr,
                             const LineAnchors& anchors = {});
  // A regular file pauses too, after each block, so that a long reading can be watched
  // and stopped.
  void PauseAfterEveryBlock() { pauseEveryBlock_ = true; }

 private:
  enum class Fill { Data, Over, Nothing };
  Fill FillBlock(int waitMillis);
  void Index();
  // The first set bit at or after pos, end_ for none.
  size_t NextSet(const std::vector<uint64_t>& bits, size_t pos) const;
  size_t NextSetAfter(const std::vector<uint64_t>& bits, size_t word) const;  // from a whole word on
  // The next start bit at or after pos, end_ for none.
  size_t NextStart(size_t pos) const;
  // The first line end at or after pos, end_ for none, when the index kept none.
  size_t LineEnd(size_t pos) const;

  void SizeBlock(size_t bytes);

  DosFiles& files_;
  const size_t lineLimit_;
  const size_t blockBytes_;
  std::string hostPath_;
  int fd_ = -1;
  bool endless_ = false;
  int error_ = 0;
  bool over_ = false;       // nothing more is read: end of file, Ctrl-Z or an error
  bool pendingLf_ = false;  // a CR ended the last line; an LF right after it belongs to it
  bool pauseDue_ = false;
  bool pauseEveryBlock_ = false;
  std::vector<char> block_;
  // One bit per byte of the block, in 64-byte words: its line ends (CR or LF), and the
  // marked bytes that start a line.
  std::vector<uint64_t> endBits_;
  bool endsIndexed_ = true;  // endBits_ holds the block's line ends
  std::vector<uint64_t> startBits_;
  std::vector<uint64_t> filledWords_;  // one bit a word of startBits_ that is not empty
  const bool avx2_;
  size_t pos_ = 0;
  size_t end_ = 0;
  // A line begun in an earlier block, kept up to the limit.
  std::string carry_;
  bool carrying_ = false;
  bool carryHandedOut_ = false;
  bool passing_ = false;  // a line begun in an earlier block is being passed over
  const std::array<bool, 256>* starts_ = nullptr;
  // When few bytes are marked, lines are looked for by their first byte directly.
  std::vector<char> startBytes_;
  bool byStart_ = false;
  // The bytes each next place may hold (at the index's own place), and a scratch index.
  StartPlaces nextBytes_;
  StartPlaces places_;  // the first byte's and the next ones', for one pass
  LineAnchors anchors_;
  std::vector<uint64_t> nextBits_, scratchBits_;
  char lastByte_ = '\n';  // the byte before the block: the content starts a line
  bool atStart_ = true;   // the next block is the content's first
};

}  // namespace kestro
