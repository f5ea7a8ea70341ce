// The fixed parts of the browser screen.
#pragma once

namespace kestro {

class Machine;

void DrawTitleFrame(Machine& m);

}  // namespace kestro
