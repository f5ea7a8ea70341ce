// "The same line", for every set: which characters a comparison key keeps and how they
// fold, how a prefix folds against a line, which characters are the editor's word
// characters, and the order the sort puts letters in. Keys, prefix matching, the editor
// and the sort all ask here, so a set folds alike wherever two lines are compared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/text_walk.h"

namespace kestro {

// Code page 437, by its own tables, exactly as Kestro always folded it.
extern const std::array<unsigned char, 256> UpperTable437;
// Upper-cases ASCII letters and eleven accented letters of code page 437, in place.
void UpperCase437(std::string& text);
// A CP437 byte's share of the comparison key: a digit or capital, or 0 for none.
inline constexpr std::array<char, 256> KeyTable437 = [] {
  std::array<char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c - 0x20);
  for (int c : {0x83, 0x84, 0x85, 0x86, 0x8E, 0x8F, 0xA0}) t[static_cast<size_t>(c)] = 'A';
  for (int c : {0x80, 0x87}) t[static_cast<size_t>(c)] = 'C';
  for (int c : {0x82, 0x88, 0x89, 0x8A, 0x90}) t[static_cast<size_t>(c)] = 'E';
  for (int c : {0x8B, 0x8C, 0xA1}) t[static_cast<size_t>(c)] = 'I';
  for (int c : {0xA4, 0xA5}) t[static_cast<size_t>(c)] = 'N';
  for (int c : {0x93, 0x94, 0x95, 0x99, 0xA2}) t[static_cast<size_t>(c)] = 'O';
  for (int c : {0x81, 0x96, 0x97, 0x9A, 0xA3}) t[static_cast<size_t>(c)] = 'U';
  t[0x98] = 'Y';
  return t;
}();

// Switch words in a text of `set`: CP437 by its table, any other set in its ASCII
// letters alone.
void UpperCaseIn(std::string& text, Charset set);

// A character's share of the comparison key in every set but CP437: digits and letters,
// letters upper-cased, Latin letters without their accents, Ё as Е; the key is the folded
// characters as UTF-8. Marks, symbols, punctuation and the byte-order mark add nothing.
void AppendKeyChar(std::string& key, char32_t ch);

// Prefixes. A prefix is kept as given and folded for each set a line can be in: a line
// of CP437 folds by UpperTable437, any other line by its letters' upper case. FFh is a
// blank (the way to give one on a command line) only in the sets where it is the
// no-break space.
bool FFIsBlank(Charset set);
// The prefix folded as the lines of `set` fold: bytes of that set.
std::string FoldPrefix(std::string_view prefix, Charset set);
// One character of a line of `set`, as the walk read it, folded for prefix matching and
// appended as bytes of that set.
void AppendPrefixFold(std::string& out, const WalkChar& c, Charset set);
// A byte of an 8-bit set folded for prefix matching.
const std::array<unsigned char, 256>& PrefixFoldTable(Charset set);
// A character's upper case for prefix matching; a letter never folds into ASCII, so an
// ASCII prefix needs ASCII bytes in the line.
char32_t PrefixFoldChar(char32_t ch);

// The editor's word characters: CP437 by its own list (digits, ASCII letters, é and
// á í ó ú ñ Ñ); in every other set the characters a key keeps. `ch` as the walk gives
// it (CP437: its byte).
bool IsWordChar437(unsigned char c);
bool IsWordChar(Charset set, char32_t ch);

// Keys of the sets of one byte a character, a table for each byte: CP437's bytes each
// key as one byte or none (KeyTable437, null for every other set); every set's bytes as
// the pieces of key they add (AppendKeyChar of the character the walk reads).
inline const std::array<char, 256>* OneByteKeys(Charset set) {
  return set == Charset::Cp437 ? &KeyTable437 : nullptr;
}
const std::array<std::string, 256>& ByteKeys(Charset set);

}  // namespace kestro

namespace kestro {

// The sort by letters, for every set but CP437 (which keeps its byte order): the
// comparison fold of each character first (case and Latin accents aside, Ё as Е), the
// Cyrillic letters in their alphabet (Ґ after Г, Є after Е, І and Ї after И), then the
// characters' Unicode order; lines equal in both keep their order. Each line is in its
// own set.
bool LettersLess(std::string_view a, Charset setA, std::string_view b, Charset setB);
// The sets whose lines sort by their bytes: CP437, whose byte order is its order.
inline bool SortsByBytes(Charset set) { return set == Charset::Cp437; }
// The first weights of a line packed so that a smaller number sorts first; lines whose
// numbers are equal are compared by LettersLess.
uint64_t LettersHead(std::string_view text, Charset set);

}  // namespace kestro
