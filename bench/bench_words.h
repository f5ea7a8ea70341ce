// Words of a FidoNet message for the benchmarks' inputs, some of them with CP437 letters
// (or, for an English message, none).
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace kestro {

// `words` words of the vocabulary, separated by blanks.
template <size_t N>
std::string PickWords(std::mt19937& random, int words, const char* const (&vocabulary)[N]) {
  std::uniform_int_distribution<size_t> pick(0, N - 1);
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += vocabulary[pick(random)];
  }
  return s;
}

inline std::string RandomWords(std::mt19937& random, int words) {
  static const char* const Vocabulary[] = {"modem",  "sysop",   "echo",  "node",     "point", "zone",
                                           "tosser", "netmail", "baud",  "nodelist", "Caf\x82", "se\xA4or",
                                           "crash",  "poll",    "areas", "origin",   "tag",   "FidoNet"};
  return PickWords(random, words, Vocabulary);
}

inline std::string RandomAsciiWords(std::mt19937& random, int words) {
  static const char* const Vocabulary[] = {"modem",  "sysop",   "echo",  "node",     "point", "zone",
                                           "tosser", "netmail", "baud",  "nodelist", "cafe",  "reply",
                                           "crash",  "poll",    "areas", "origin",   "tag",   "FidoNet"};
  return PickWords(random, words, Vocabulary);
}

}  // namespace kestro
