// The boxes shown while a source is read, and the keys that stop the reading.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestro {

class Machine;

// A framed box of three lines written at the cursor from `column`, its rectangle then
// coloured directly, one cell wider than the frame on each side; on rows 10 to 12 at 25
// rows, in the middle of the body at others. Returns its top row.
int DrawBox(Machine& m, int column, std::string_view inner, uint8_t attribute);

// Esc or Ctrl-C among the keys pressed so far, or the user gone (a hang-up). Other keys
// go: while a source is read, only these two mean anything.
bool StopPressed(Machine& m);
// The keys alone, whether or not anyone is left to press one.
bool StopKeyPressed(Machine& m);

}  // namespace kestro
