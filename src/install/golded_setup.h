// GoldED+'s configuration as GoldED+ itself finds and reads it: which golded.cfg, its
// INCLUDE files, GOLDPATH, the goldkeys.cfg beside it, and the few settings the entry
// depends on (the tagline file, TAGLINECHAR, XLATLOCALSET).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "install/config_file.h"
#include "platform/dos_files.h"

namespace kestro {

// What the search reads of the system; tests give their own.
struct HostEnvironment {
  std::function<std::optional<std::string>(const std::string&)> variable;
  std::string currentDirectory;  // with its separator at the end
  std::string programFolder;     // with its separator at the end; empty when unknown
  std::function<std::string(std::string_view)> expandHome;  // "~" as GoldED+ reads it
};
HostEnvironment ThisHostEnvironment(const char* argv0);

// "%NAME%" as GoldED+ replaces it (an unset variable by nothing), then "~".
std::string ExpandVariables(std::string_view text, const HostEnvironment& env);

// The configuration file that GoldED+ reads: in `dir` (a folder or the file itself) when
// one is named, else the first found in GoldED+'s own order. `tried` lists every place
// looked at, for the report when there is none.
bool FindGoldedConfig(const DosFiles& files, const HostEnvironment& env, const std::string& dir, std::string& found,
                      std::vector<std::string>& tried);

struct GoldedSetup {
  ConfigFile golded;                   // the file the entries go into
  std::vector<std::string> included;   // the INCLUDE files read, as GoldED+ resolves them
  std::string goldPath;                // GOLDPATH, or the folder of golded.cfg; separator at the end
  std::set<uint32_t> usedNumbers;      // EXTERNUTIL numbers of every file read
  std::string taglineFile;             // the first TAGLINE @file as GoldED+ opens it; empty without one
  std::string taglineAsWritten;        // that line's value as it stands
  char taglineChar = '.';
  std::string localSet;                // XLATLOCALSET as spelt there; empty without one
  bool keyDefaultsOff = false;         // KEYBDEFAULTS No: a goldkeys.cfg replaces every default key

  std::string KeysPath() const;        // the goldkeys.cfg GoldED+ reads
};

// Reads golded.cfg and every file it includes, as GoldED+ does (INCLUDE relative to
// GOLDPATH as it stands at that line, environment variables replaced). A file that
// cannot be read gives its failure.
bool ReadGoldedSetup(DosFiles& files, const HostEnvironment& env, const std::string& configPath,
                     GoldedSetup& setup, IoFailure& failure);

}  // namespace kestro
