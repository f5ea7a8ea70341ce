// What a message's kludges say about its text.
#pragma once

#include <optional>
#include <string_view>

#include "platform/charset.h"

namespace kestro {

// The set the message's CHRS (or older CHARSET) kludge names, in the control information
// or among the text's ^A lines; the level after the name is not looked at. Besides the
// names /CS: knows, GoldED+'s own aliases. nullopt without a kludge or for a set unknown.
std::optional<Charset> KludgeCharset(std::string_view control, std::string_view text);
// The same in two steps, for a reader of many messages that name the same set: the name
// the kludge gives (nullopt without one), and the set a name stands for.
std::optional<std::string_view> KludgeCharsetName(std::string_view control, std::string_view text);
std::optional<Charset> CharsetNamed(std::string_view name);

}  // namespace kestro
