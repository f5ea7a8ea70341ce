// Shared by the base readers' targets: every message of a base read through, with the
// checks every reader answers for, and then the message scan of the area over it.
#pragma once

#include <string>

#include "bases/kludges.h"
#include "bases/message_base.h"
#include "support/fuzz_support.h"

namespace kestro::fuzz {

inline void ReadWholeBase(BaseType type, const std::string& path) {
  DosFiles files;
  int err = 0;
  std::string failed;
  auto base = OpenMessageBase(files, type, path, err, failed);
  if (!base) {
    KESTRO_FUZZ_CHECK(err != 0 && !failed.empty());
    return;
  }
  const size_t total = base->total();
  size_t got = 0;
  BaseMessage m;
  // Every call gives a message, a deleted or a spoiled one, or the end; never more than
  // the index holds (the chain of a Squish base without one ends at its first loop).
  for (;;) {
    const MessageBase::Got g = base->Next(m);
    if (g == MessageBase::Got::End) break;
    ++got;
    KESTRO_FUZZ_CHECK(got <= total || type == BaseType::Squish);
    KESTRO_FUZZ_CHECK(got <= 1'000'000);
    if (g != MessageBase::Got::Message) continue;
    KESTRO_FUZZ_CHECK(m.text.size() <= MaxMessageBytes);
    KESTRO_FUZZ_CHECK(m.text.find('\0') == std::string_view::npos);
    KludgeCharset(m.control, m.text);
  }
  KESTRO_FUZZ_CHECK(base->error() == 0);
  KESTRO_FUZZ_CHECK(base->Next(m) == MessageBase::Got::End);
}

}  // namespace kestro::fuzz
