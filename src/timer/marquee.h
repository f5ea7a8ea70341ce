// The text the status-line marquee scrolls.
#pragma once

#include <string_view>

namespace kestro {

struct TickBlock;

void BuildMarquee(TickBlock& tick);
void AppendMarquee(TickBlock& tick, std::string_view fragment);

}  // namespace kestro
