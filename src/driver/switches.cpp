/*
 * Turns one switch, from the command line or a configuration file line, into changes to the run.
 * HandleSwitch and ReadConfigFile both hand the text to Apply, which matches keywords on the
 * upper-cased form and takes prefixes and file names from the form as typed. Apply prints nothing
 * for its own errors: it returns an Outcome, and the caller words the report for the place the
 * switch came from. A configuration file is read from within Apply, so its failure travels back
 * through run.configError.
 */
#include "driver/switches.h"

#include <cerrno>
#include <string>

#include "platform/error_reason.h"
#include "platform/fatal.h"
#include "browser/run.h"
#include "lines/same_line.h"
#include "browser/keyboard.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr size_t ConfigLineLength = 255;
// About 18.182 ticks a second, scaled by 1000 to stay in whole numbers: 60 seconds give 1090920 /
// 1000, cut down to 1090.
constexpr uint32_t TicksPerThousandSeconds = 18182;
constexpr uint32_t MaxTicks = 0xFFFF;

constexpr std::string_view OnlyConflict = "Can't use /ONLY_TAG and /ONLY_ORIGIN at the same time";

// Applied means the switch was accepted, not that a configuration file it named was read without
// error; that is told by run.configError.
enum class Outcome { Applied, Unknown, Conflict, InvalidPath, UnknownCharset };

// Where a switch came from decides two rules and how its errors are told.
struct Origin {
  // True refuses /CONFIG, so configuration files cannot nest, and lets a screen-saver switch stand
  // without a value.
  bool configFile = false;
  std::string configName;  // as the user gave it
  // Counted from 1 in a file; stays 0 for the command line, whose reports don't show it.
  int lineNumber = 0;
};

bool Equals(const std::string& s, std::string_view a, std::string_view b) { return s == a || s == b; }

bool StartsWith(const std::string& s, std::string_view word) {
  return s.size() >= word.size() && std::string_view(s).substr(0, word.size()) == word;
}

// The quote found may be the opening one itself, as in /IT:" with nothing after it, so callers
// that need a value check the length too.
bool EndsWithQuote(const std::string& s) { return !s.empty() && s.back() == '"'; }

// The text between the word (its opening quote included) and the closing quote.
std::string_view QuotedValue(std::string_view s, size_t wordLength) {
  // Needs s longer than wordLength, since the closing quote is subtracted without a check.
  return s.substr(wordLength, s.size() - wordLength - 1);
}

// Rows 6 to 9: an empty value means every line is of that kind.
// The prefix is kept as typed: it folds by the set of each line it is matched to.
void PrefixOrEveryLine(std::string_view s, size_t wordLength, PrefixList& prefixes, bool& anyLine) {
  // With wordLength 5, /IT:"" has 6 characters and sets anyLine, while /IT:"*" has 7 and adds the
  // prefix *. A lone opening quote counts as empty too.
  if (s.size() > wordLength + 1)
    AddPrefix(prefixes, QuotedValue(s, wordLength));
  else
    anyLine = true;
}

// At least one character must stand between the quotes: /F:"" has 5 characters, not more than 4 +
// 1, so it ends up as an unknown parameter.
bool QuotedWithValue(const std::string& s, std::string_view word) {
  return StartsWith(s, word) && EndsWithQuote(s) && s.size() > word.size() + 1;
}

// s and asTyped must match position for position, because word lengths found in s are used to cut
// asTyped. shownPath is filled for InvalidPath and UnknownCharset, reason for InvalidPath alone.
Outcome Apply(Run& run, const std::string& s, std::string_view asTyped, const Origin& origin,
              std::string& shownPath, std::string& reason) {
  Settings& set = run.settings;
  LineStore& lines = run.lines;

  if (Equals(s, "/SORT", "/S")) {
    set.sortTag = set.sortOrigin = true;
  } else if (Equals(s, "/SORT_TAG", "/ST")) {
    set.sortTag = true;
  } else if (Equals(s, "/SORT_ORIGIN", "/SO")) {
    set.sortOrigin = true;
  } else if (Equals(s, "/DEDUPE_MEM", "/DM")) {
    set.dedupeMem = true;
  } else if (Equals(s, "/DEDUPE_DISK", "/DD")) {
    set.dedupeDisk = true;
  } else if (StartsWith(s, "/INITAG:\"") && EndsWithQuote(s)) {
    PrefixOrEveryLine(asTyped, 9, lines.taglinePrefixes, set.anyLineTag);
  } else if (StartsWith(s, "/IT:\"") && EndsWithQuote(s)) {
    PrefixOrEveryLine(asTyped, 5, lines.taglinePrefixes, set.anyLineTag);
  } else if (StartsWith(s, "/INIORI:\"") && EndsWithQuote(s)) {
    PrefixOrEveryLine(asTyped, 9, lines.originPrefixes, set.anyLineOrigin);
  } else if (StartsWith(s, "/IO:\"") && EndsWithQuote(s)) {
    PrefixOrEveryLine(asTyped, 5, lines.originPrefixes, set.anyLineOrigin);
  } else if (QuotedWithValue(s, "/FILE:\"") || QuotedWithValue(s, "/F:\"")) {
    // The colon's place tells the short form from the long one: /F:" is 4 characters, /FILE:" is
    // 7.
    const size_t word = s[2] == ':' ? 4 : 7;
    if (const int err = AddOutputFile(run.output, run.machine.Files(), QuotedValue(asTyped, word))) {
      // Relies on AddOutputFile leaving the entry that failed last in the list, so the report can
      // show its full name.
      shownPath = run.output.outputFiles.back().FullName();
      reason = ReasonAfterName(err);
      return Outcome::InvalidPath;
    }
  } else if (Equals(s, "/NO_SOUND", "/NS") || s == "NO_SOUND") {
    set.sound = false;
  } else if (Equals(s, "/DELETE_SOURCE", "/DS") || s == "DELETE_SOURCE") {
    set.deleteSource = true;
  } else if (Equals(s, "/ONLY_TAG", "/OT")) {
    // The switch given second is the one refused; the first stays set, and repeating the same one
    // is no conflict.
    if (set.onlyOrigin) return Outcome::Conflict;
    set.onlyTag = true;
  } else if (Equals(s, "/ONLY_ORIGIN", "/OO")) {
    if (set.onlyTag) return Outcome::Conflict;
    set.onlyOrigin = true;
  } else if (!origin.configFile && (QuotedWithValue(s, "/CONFIG:\"") || QuotedWithValue(s, "/C:\""))) {
    const size_t word = s[2] == ':' ? 4 : 9;
    ReadConfigFile(run, std::string(QuotedValue(s, word)), QuotedValue(asTyped, word));
  } else if (StartsWith(s, "/CHARSET:") || StartsWith(s, "/CS:")) {
    // Taken from the upper-cased form, unlike file names. The quotes are optional here, and a pair
    // around the name is dropped.
    std::string_view name = std::string_view(s).substr(s[3] == ':' ? 4 : 9);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    const auto charset = FindCharset(name);
    if (!charset) {
      shownPath = std::string(name);
      return Outcome::UnknownCharset;
    }
    set.charset = *charset;
    // A named set ends the guessing, for later configuration lines as well.
    set.guessSets = false;
  } else if (s == "/NEW" && run.area.on) {
    // While run.area.on is false, /NEW matches nothing here and is reported as unknown.
    run.area.onlyNew = true;
  } else if (StartsWith(s, "/SCREENSAVER:") && (origin.configFile || s.size() > 13)) {
    // An empty value in a configuration file gives 0, which turns the saver off; on the command
    // line it is an unknown parameter.
    set.screenSaverTicks = ScreenSaverTicksFrom(std::string_view(s).substr(13));
  } else if (StartsWith(s, "/SS:") && (origin.configFile || s.size() > 4)) {
    set.screenSaverTicks = ScreenSaverTicksFrom(std::string_view(s).substr(4));
  } else {
    return Outcome::Unknown;
  }
  return Outcome::Applied;
}

void ReportCommandLine(Run& run, Outcome outcome, const std::string& s, const std::string& shownPath,
                       const std::string& reason) {
  switch (outcome) {
    case Outcome::InvalidPath:
      ReportAndWait(run, {"", "", {"ERROR: Invalid path: ", shownPath, reason}, "", PressKeyToFinish, ""});
      break;
    case Outcome::Conflict:
      ReportAndWait(run, {"", "ERROR: " + std::string(OnlyConflict), "", PressKeyToFinish, ""});
      break;
    case Outcome::Unknown:
      ReportAndWait(run, {"", "", "ERROR:    Unknown parameter: " + s, "", PressKeyToFinish, ""});
      break;
    case Outcome::UnknownCharset:
      ReportAndWait(run, {"", "", "ERROR:    Unknown character set: " + shownPath, "", PressKeyToFinish, ""});
      break;
    case Outcome::Applied: break;
  }
}

void ReportConfigLine(Run& run, Outcome outcome, const Origin& origin, const std::string& line,
                      const std::string& shownPath, const std::string& reason) {
  // Kept in a named local because the heading stores views: a temporary string would be gone
  // before the report is written.
  const std::string at = "\", at line " + std::to_string(origin.lineNumber) + " :";
  const ReportLine heading{"ERROR in \"", origin.configName, at};
  switch (outcome) {
    case Outcome::InvalidPath:
      ReportAndWait(run, {"", "", heading, "", {"    Invalid path: ", shownPath, reason}, "", PressKeyToFinish, ""});
      break;
    case Outcome::Conflict:
      ReportAndWait(run, {"", heading, "", "    " + std::string(OnlyConflict), "", PressKeyToFinsh, ""});
      break;
    case Outcome::Unknown:
      ReportAndWait(run, {"", "", heading, "", "    Unknown parameter: " + line, "", PressKetToFinish, ""});
      break;
    case Outcome::UnknownCharset:
      ReportAndWait(run, {"", "", heading, "", "    Unknown character set: " + shownPath, "", PressKetToFinish, ""});
      break;
    case Outcome::Applied: break;
  }
}

}  // namespace

uint16_t ScreenSaverTicksFrom(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Empty or all-blank text means no screen saver.
  if (i == text.size()) return 0;
  uint64_t seconds = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // One character that is no digit, even a trailing blank or a sign, discards the digits already
    // read.
    if (c < '0' || c > '9') return 0;
    // Once the delay is past what the counter holds, more digits change nothing.
    if (seconds < 1'000'000) seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
  }
  // The guard above keeps seconds below 10 million, so the product fits easily in 64 bits. 3604
  // seconds give 65527 ticks; 3605 would give 65546 and are held at 65535.
  const uint64_t ticks = seconds * TicksPerThousandSeconds / 1000;
  return static_cast<uint16_t>(ticks > MaxTicks ? MaxTicks : ticks);
}

// Own text is gathered until a line carries a file name; then it is written out first, so that the
// name, which goes through a different writer, lands in its place. The lines hold views, so their
// strings must live until the call returns.
void ReportAndWait(Run& run, std::initializer_list<ReportLine> lines) {
  std::string text;
  for (const ReportLine& line : lines) {
    text.append(line.text);
    if (line.name.empty()) {
      text.append(line.tail);
      text.append("\r\n");
      continue;
    }
    WriteErrorText(run.machine, text);
    WriteErrorName(run.machine, line.name);
    text.assign(line.tail);
    text.append("\r\n");
  }
  WriteErrorText(run.machine, text);
  ReadKey(run);
}

bool HandleSwitch(Run& run, const std::string& s, std::string_view asTyped) {
  // Upper-casing may change the length, and then offsets no longer agree between the two forms;
  // the upper-cased one serves for both.
  if (asTyped.size() != s.size()) asTyped = s;
  std::string shownPath;
  std::string reason;
  const Outcome outcome = Apply(run, s, asTyped, Origin{}, shownPath, reason);
  if (outcome != Outcome::Applied) {
    ReportCommandLine(run, outcome, s, shownPath, reason);
    return false;
  }
  // Apply returns Applied for /CONFIG even when the file failed, and this check turns that into a
  // false result.
  return !run.configError;
}

bool HandleSwitch(Run& run, const std::string& s) { return HandleSwitch(run, s, s); }

// Stops at the first bad line, but what earlier lines set stays in force.
void ReadConfigFile(Run& run, const std::string& fileName, std::string_view asTyped) {
  if (asTyped.size() != fileName.size()) asTyped = fileName;
  run.configError = false;
  Origin origin{true, std::string(asTyped), 0};

  TextReader reader(run.machine.Files());
  if (const int err = reader.Open(asTyped); err != 0) {
    // A file that is there but will not open is not "not found": say why.
    const std::string_view what = err == ENOENT ? "ERROR: File not found: \"" : "ERROR: Can't read: \"";
    ReportAndWait(run, {"", "", {what, asTyped, "\"" + ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    run.configError = true;
    return;
  }
  std::string asRead;
  while (!run.configError && reader.ReadLine(asRead, ConfigLineLength)) {
    // Counted before comments and empty lines are skipped, so the number reported is the line's
    // place in the file.
    ++origin.lineNumber;
    // The semicolon must be the first character; after a blank it no longer marks a comment.
    if (asRead.empty() || asRead[0] == ';') continue;
    std::string line = asRead;
    // The file is in the message's set once one is named, else each line in the set
    // the guess gives it.
    UpperCaseIn(line, run.settings.SetOf(line));
    std::string shownPath;
    std::string reason;
    const Outcome outcome = Apply(run, line, asRead, origin, shownPath, reason);
    if (outcome != Outcome::Applied) {
      ReportConfigLine(run, outcome, origin, line, shownPath, reason);
      run.configError = true;
    }
  }
  // ReadLine returns false both at the end and on a failure, so the reader's error has to be asked
  // for. After a reported line the run is ending anyway and the check is skipped.
  if (!run.configError && reader.error()) FatalFile(reader.error(), FileOp::Read, asTyped);
  CheckFile(reader.Close(), FileOp::Close, asTyped);
}

void ReadConfigFile(Run& run, const std::string& fileName) { ReadConfigFile(run, fileName, fileName); }

}  // namespace kestro
