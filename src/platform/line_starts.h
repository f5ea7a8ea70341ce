// The index of the lines that may be collected, over text in memory: for each 64 bytes a
// word whose bits mark the bytes that start a line and hold, at each of a few places from
// there, one of that place's bytes. One AVX2 pass, for the message reader's blocks and
// for an area's messages alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestro {

constexpr size_t StartsChunk = 64;  // bytes a word of marks stands for
constexpr size_t StartsReach = 8;   // how far past a line's first byte a place may lie

// A place: its distance from a line's first byte (0 for the first, below StartsReach for
// the others) and the bytes it may hold.
using StartPlaces = std::vector<std::pair<size_t, std::vector<char>>>;

// Bytes of which every line that may be collected holds one at a place below `furthest`
// + 1 (a prefix's blank): a text that holds none of them holds no such line, but for one
// that starts within `furthest` bytes of its end. Empty where no such bytes are known.
struct LineAnchors {
  std::vector<char> bytes;
  size_t furthest = 0;
};

// The bytes a table marks, line ends left out: they are never inside a line.
std::vector<char> MarkedBytes(const std::array<bool, 256>& table);

// The places the tables give: the first byte's, then those of the next places (one table
// each) that mark at most eight bytes, as many as the pass takes. Empty when the first
// byte may be more than eight. `allNext`, when given, gets every such next place.
StartPlaces PlacesOf(const std::array<bool, 256>& starts, const std::vector<std::array<bool, 256>>* next,
                     StartPlaces* allNext = nullptr);

// Whether IndexLineStarts takes these places on this processor.
bool CanIndexLineStarts(const StartPlaces& places);

// Marks in `marked` (a word for each StartsChunk bytes of `chunks` stretches) the bytes
// that start a line (after CR or LF, the first one when `before`) and hold a byte of
// each place; `filled` gets a bit for each word that is not empty. Reads StartsReach
// bytes past the stretches, and the byte before each stretch but the first. False, and
// nothing written, where CanIndexLineStarts says no.
bool IndexLineStarts(const char* text, size_t chunks, const StartPlaces& places, bool before, uint64_t* marked,
                     uint64_t* filled);

}  // namespace kestro
