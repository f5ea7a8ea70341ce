// The fixed parts of the browser screen, and the text the status-line marquee scrolls.
#pragma once

#include <string_view>

namespace kestro {

struct Run;
struct TickBlock;

void DrawTitleFrame(Run& run);
void BuildMarquee(TickBlock& tick);
void AppendMarquee(TickBlock& tick, std::string_view fragment);

}  // namespace kestro
