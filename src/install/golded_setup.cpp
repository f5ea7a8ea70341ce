/*
 * Locates GoldED+'s configuration and reads from it the settings that the installer depends on.
 * FindGoldedConfig picks one path; ReadGoldedSetup walks that file with a Reader, which calls
 * itself at an INCLUDE line, so lines take effect in the order GoldED+ meets them. The nested
 * calls share one GoldedSetup, and a GOLDPATH line changes how the relative names after it
 * resolve. The tagline name is the exception: it waits until the whole walk is over. The system is
 * reached through HostEnvironment and DosFiles.
 */
#include "install/golded_setup.h"

#include <cstdlib>

#include "install/installer.h"
#include "install/program_path.h"

namespace kestro {

namespace {

// GoldED+ reads INCLUDE files within each other without end; a loop is cut here.
constexpr int MaxIncludeDepth = 16;
// GoldED+ keeps 75 bytes of a TAGLINE value.
constexpr size_t TaglineValueLimit = 75;

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// An empty path stays empty: with a separator added, an unknown folder would turn into the root.
std::string WithSeparator(std::string path) {
  if (!path.empty() && !IsSlash(path.back())) path += PathSeparator();
  return path;
}

// Quotes around a value, as GoldED+ strips them.
std::string_view StripQuotes(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

// Looks at the first word alone, so "No way" counts as No. An empty value is not a No.
bool IsNo(std::string_view value) {
  std::string_view word = value.substr(0, value.find_first_of(" \t"));
  return SameLetters(word, "NO") || SameLetters(word, "FALSE") || SameLetters(word, "OFF") || word == "0";
}

// The state shared by the nested Read calls. It holds references, so the caller's objects must
// outlive it.
struct Reader {
  DosFiles& files;
  const HostEnvironment& env;
  GoldedSetup& setup;
  IoFailure& failure;
  std::string taglineName;  // resolved once GOLDPATH is final, as GoldED+ does when it opens it
  // Kept here rather than in Read, so a GROUP still open at an INCLUDE line covers the included
  // file too.
  bool inGroup = false;

  // GoldED+'s MakePathname: a path from the root stays, any other joins GOLDPATH.
  std::string MakePathname(std::string_view value) const {
    const std::string name = ExpandVariables(value, env);
    if (IsAbsolutePath(name)) return HostSlashes(name);
    return HostSlashes(setup.goldPath + name);
  }

  // Reads one file and, through recursion, its includes. False means that `failure` is filled and
  // `setup` is only partly read. `keep` receives the file itself and is null for an include.
  bool Read(const std::string& path, int depth, ConfigFile* keep) {
    ConfigFile file;
    if (!LoadConfigFile(files, path, file, failure)) return false;
    for (size_t i = 0; i < file.lines.size(); ++i) {
      const std::string_view line = file.Text(i);
      std::string_view key, value;
      if (!ConfigKeyValue(line, key, value)) continue;
      if (SameLetters(key, "INCLUDE")) {
        const std::string included = MakePathname(value);
        bool seen = included == setup.golded.hostPath;
        for (const std::string& f : setup.included) seen = seen || f == included;
        // Depth 0 is golded.cfg, so a file at depth 16 is still read but its own INCLUDE lines are
        // passed over.
        if (seen || depth >= MaxIncludeDepth) continue;
        // Listed before it is read, so that a file including itself is found in the list and
        // skipped.
        setup.included.push_back(included);
        if (!Read(included, depth + 1, nullptr)) return false;
      } else if (SameLetters(key, "GOLDPATH")) {
        std::string gold = ExpandVariables(value, env);
        // GoldED+ takes a relative GOLDPATH from the folder it is started in, which is
        // its own folder for most: the folder of golded.cfg stands for it here.
        if (!gold.empty() && !IsAbsolutePath(gold)) gold = setup.golded.hostPath.substr(0, setup.golded.hostPath.find_last_of("/\\") + 1) + gold;
        if (!gold.empty()) setup.goldPath = WithSeparator(HostSlashes(gold));
      } else if (SameLetters(key, "EXTERNUTIL")) {
        // 0 stands for a line without a number and is not recorded.
        if (const uint32_t n = UsedUtilNumber(line)) setup.usedNumbers.insert(n);
      } else if (SameLetters(key, "GROUP")) {
        inGroup = true;
      } else if (SameLetters(key, "ENDGROUP")) {
        inGroup = false;
      } else if (SameLetters(key, "TAGLINE") && !inGroup) {
        const std::string_view cut = value.substr(0, TaglineValueLimit);
        // The first @file wins: taglineAsWritten, once filled, shuts out later ones. A TAGLINE
        // without "@" leaves the place open, and a lone "@" names no file.
        if (setup.taglineAsWritten.empty() && cut.size() > 1 && cut[0] == '@') {
          setup.taglineAsWritten = std::string(cut);
          taglineName = ExpandVariables(cut.substr(1), env);
        }
      } else if (SameLetters(key, "TAGLINECHAR") && !inGroup) {
        const std::string_view c = StripQuotes(value);
        if (!c.empty()) setup.taglineChar = c[0];
      } else if (SameLetters(key, "XLATLOCALSET")) {
        size_t p = 0;
        setup.localSet = std::string(NextWord(value, p));
      } else if (SameLetters(key, "KEYBDEFAULTS")) {
        setup.keyDefaultsOff = IsNo(value);
      }
    }
    // Moved out last, because `line`, `key` and `value` look into file.bytes during the loop.
    if (keep) *keep = std::move(file);
    return true;
  }
};

}  // namespace

HostEnvironment ThisHostEnvironment(const char* argv0) {
  HostEnvironment env;
  env.variable = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  env.currentDirectory = CurrentFolder();
  env.programFolder = ThisProgramFolder(argv0);
  env.expandHome = ExpandHome;
  return env;
}

std::string ExpandVariables(std::string_view text, const HostEnvironment& env) {
  std::string s(text);
  if (s.size() > 1) {
    // With FTN set to "/ftn", "%FTN%/x" becomes "/ftn/x". A "%" without a partner ends the loop
    // and stays in the text.
    for (size_t open; (open = s.find('%')) != std::string::npos;) {
      const size_t close = s.find('%', open + 1);
      if (close == std::string::npos) break;
      const std::optional<std::string> value = env.variable ? env.variable(s.substr(open + 1, close - open - 1)) : std::nullopt;
      s.replace(open, close - open + 1, value.value_or(""));
    }
  }
  return env.expandHome ? env.expandHome(s) : s;
}

bool FindGoldedConfig(const DosFiles& files, const HostEnvironment& env, const std::string& dir, std::string& found,
                      std::vector<std::string>& tried) {
  const ConfigPlaces places = GoldedConfigPlaces();
  auto absolute = [&](const std::string& path) {
    std::string full = IsAbsolutePath(path) ? path : env.currentDirectory + path;
    // "dir/./golded.cfg" from --dir . reads as "dir/golded.cfg".
    for (const char* dot : {"/./", "\\.\\", "/.\\", "\\./"})
      for (size_t at; (at = full.find(dot)) != std::string::npos;) full.erase(at, 2);
    // Erasing two characters takes the separator and the dot: "/a/./golded.cfg" loses "/." and
    // reads "/a/golded.cfg".
    return full;
  };
  auto exists = [&](const std::string& path) {
    // Noted before the test, so that the report lists failed places too. A folder of that name
    // does not count as the file.
    tried.push_back(path);
    if (!files.Exists(path) || IsFolder(path)) return false;
    found = absolute(path);
    return true;
  };
  // GoldED+'s FindCfg: a file as it is named, or in a folder its system's name, then golded.cfg.
  auto findIn = [&](const std::string& path) {
    if (path.empty()) return false;
    if (!IsFolder(path)) return exists(path);
    const std::string folder = WithSeparator(path);
    return exists(folder + places.systemName) || exists(folder + "golded.cfg");
  };
  // A named place is final: when it holds no configuration, the usual places are not tried.
  if (!dir.empty()) return findIn(dir);
  // Only the first variable that is set counts.
  for (const std::string& name : places.variables) {
    const std::optional<std::string> value = env.variable ? env.variable(name) : std::nullopt;
    if (!value || value->empty()) continue;
    if (findIn(*value)) return true;
    break;
  }
  for (const std::string& folder : places.userFolders)
    if (findIn(env.expandHome ? env.expandHome(folder) : folder)) return true;
  if (findIn(env.currentDirectory)) return true;
  return places.programFolderLast && findIn(env.programFolder);
}

std::string GoldedSetup::KeysPath() const { return goldPath + std::string(GoldkeysConfigName); }

bool ReadGoldedSetup(DosFiles& files, const HostEnvironment& env, const std::string& configPath, GoldedSetup& setup,
                     IoFailure& failure) {
  setup = GoldedSetup{};
  setup.golded.hostPath = configPath;
  // Set before the walk, since INCLUDE may come before a GOLDPATH line. "/f/golded.cfg" gives
  // "/f/"; a name without a folder gives an empty path.
  setup.goldPath = configPath.substr(0, configPath.find_last_of("/\\") + 1);
  Reader reader{files, env, setup, failure, {}, false};
  if (!reader.Read(configPath, 0, &setup.golded)) return false;
  if (!reader.taglineName.empty()) {
    // GoldED+'s AddPath: a name with a folder in it stays, a bare one is in GOLDPATH.
    const std::string& name = reader.taglineName;
    setup.taglineFile = name.find_first_of("/\\") != std::string::npos ? name : setup.goldPath + name;
  }
  return true;
}

}  // namespace kestro
