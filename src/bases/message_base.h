// The message bases an echo area is kept in: JAM (.jhr/.jdt/.jdx), Squish (.sqd/.sqi)
// and a folder of *.MSG (FTS1 and OPUS). Each is read only, from its first message to its
// last, as it stands on disk: nothing in it is written or locked, and its files are closed
// again when the reader goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace kestro {

enum class BaseType { Jam, Squish, Fts1, Opus };

// The type GoldED+'s @areatype names, in any case; nullopt for a type no reader reads.
std::optional<BaseType> FindBaseType(std::string_view name);
// The types read, as a start-up error lists them.
constexpr std::string_view BaseTypesRead = "JAM, SQUISH, FTS1, OPUS";

struct BaseMessage {
  // The body, up to a NUL, line ends as stored (CR, sometimes CR LF).
  std::string_view text;
  // Kludges kept outside the body, each after a ^A: Squish's control information, JAM's
  // kludge subfields.
  std::string_view control;
};

class MessageBase {
 public:
  virtual ~MessageBase() = default;
  // Messages the area's index holds, deleted ones included.
  virtual size_t total() const = 0;
  // Message: one was read, its views valid until the next call. Deleted: an index entry
  // of a deleted message. Spoiled: damage cost this one; the next may be whole. End: the
  // index is over, or a read failed (error() says so).
  enum class Got { Message, Deleted, Spoiled, End };
  virtual Got Next(BaseMessage& message) = 0;
  virtual int error() const = 0;
};

// Opens the area at `path` (a JAM or Squish base name, a *.MSG folder; a trailing
// separator is allowed). Null with `err` set and `failedPath` naming the file that would
// not open.
std::unique_ptr<MessageBase> OpenMessageBase(DosFiles& files, BaseType type, std::string_view path, int& err,
                                             std::string& failedPath);

// What bigger messages cost: no real message comes near it, a damaged length may.
constexpr size_t MaxMessageBytes = 64u * 1024 * 1024;

}  // namespace kestro
