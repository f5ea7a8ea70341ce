// The installer's main flow, its screens and its reports.
#include "install/installer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/version.h"
#include "screen/frame.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

using glyph::Horizontal, glyph::Vertical, glyph::TopLeft, glyph::TopRight, glyph::BottomLeft, glyph::BottomRight;
constexpr uint8_t ClearedAttr = 0x07;

constexpr std::string_view SearchingUtil = "Searching first ExternUtil free...";
constexpr std::string_view SearchingKey = "Searching first Key free...";
constexpr std::string_view PressAnyKey = "Press any key to continue...";
constexpr std::string_view NothingChanged = "no file was changed";
constexpr std::string_view GoldedComment = "; Call for the Tagline thief \"Kestro\".";

constexpr int NotesTop = 7;
constexpr int NotesLeft = 4;
constexpr int NotesInner = 68;  // between the frames of the 72-character lines
constexpr int NotesLastRow = 22;  // the cursor ends on row 23
constexpr int MaxBoxText = 74;   // a message box as wide as the screen
constexpr size_t MaxShownPath = 120;

std::string Title() { return "Installation of " + std::string(ProgramTitle); }
std::string RemovalTitle() { return "Uninstallation of " + std::string(ProgramTitle); }

std::string Rule(int count) { return RepeatChar(count, Horizontal); }

// A blank, the left frame character, the inside, the right one and a blank.
std::string FrameLine(uint8_t left, std::string_view inside, uint8_t right) {
  std::string line = " ";
  line += static_cast<char>(left);
  line.append(inside);
  line += static_cast<char>(right);
  return line + " ";
}

// Attributes only, clipped to the screen: shadows may reach its right edge.
void Shade(Machine& m, int row, int fromColumn, int toColumn, uint8_t attribute) {
  if (row < 0 || row >= ScreenRows) return;
  SetAttributes(m, row, std::max(fromColumn, 0), std::min(toColumn, ScreenColumns - 1), attribute);
}

// Two blank lines, the top rule, the message and the bottom rule, each apart by a
// blank line, and two blank lines after: the DOS console layout of every report.
std::string FramedReport(std::string_view topRule, const std::vector<std::string>& message,
                         std::string_view bottomRule) {
  std::string text = "\r\n\r\n";
  text.append(topRule).append("\r\n\r\n");
  for (const std::string& line : message) text.append(line).append("\r\n");
  text.append("\r\n");
  text.append(bottomRule).append("\r\n\r\n\r\n");
  return text;
}

// An ERROR report whose rules reach two columns past its longest line.
std::string ErrorReport(const std::vector<std::string>& message) {
  size_t width = 52;
  for (const std::string& line : message) width = std::max(width, line.size());
  const int w = static_cast<int>(width);
  return FramedReport("  " + Rule(3) + " ERROR " + Rule(w - 10), message, "  " + Rule(w));
}

// The progress boxes go before a report, so that it and the shell's prompt after it
// stand on a clean screen.
void ClearForReport(Machine& m, bool screenDrawn) {
  if (!screenDrawn) return;
  FillScreen(m, ClearedAttr, ' ');
  MoveCursor(m, 1, 1);
}

void DirectoryErrorReport(Machine& m) {
  WriteErrorText(m, ErrorReport({"    You must run kestro-install from GoldED's directory",
                                 "    It looks there for golded.conf or golded.cfg, and goldkeys.cfg"}));
}

void NoneFreeReport(Machine& m, std::string_view message, int ruleWidth) {
  ClearForReport(m, true);
  const std::string header = "  " + Rule(3) + " ERROR NOT BEHOLDED ";
  WriteText(m, FramedReport(header + Rule(ruleWidth - static_cast<int>(header.size())), {std::string(message)},
                            "  " + Rule(ruleWidth - 2)));
  SetCursorShape(m, 1);
  m.Present();
}

const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::Open: return "opening";
    case FileOp::Create: return "creating";
    case FileOp::Read: return "reading";
    case FileOp::Close: return "closing";
    case FileOp::Rename: return "renaming";
    default: return "writing";
  }
}

int IoErrorReport(Machine& m, const IoFailure& failure, bool screenDrawn) {
  ClearForReport(m, screenDrawn);
  const int code = DosErrorNumber(failure.error, failure.op);
  WriteErrorText(m, ErrorReport({"    Input/output error " + std::to_string(code) + " " + Doing(failure.op) + " " +
                                 failure.hostPath}));
  SetCursorShape(m, 1);
  m.Present();
  return code;
}

std::string KeyShown(std::string_view key) { return KeyDisplayName(key) + " (" + std::string(key) + ")"; }

std::string PathShown(std::string_view path) {
  if (path.size() <= MaxShownPath) return std::string(path);
  return "..." + std::string(path.substr(path.size() - (MaxShownPath - 3)));
}

// Both files read, or the run's report given: `code` is then its exit code.
bool LoadBoth(Machine& m, ConfigFile& keys, ConfigFile& golded, int& code) {
  IoFailure failure;
  for (auto [file, name] : {std::pair{&keys, std::string(GoldkeysConfigName)},
                            std::pair{&golded, GoldedConfigName(m.files)}}) {
    if (LoadConfigFile(m.files, name, *file, failure)) continue;
    if (failure.op == FileOp::Open) {
      DirectoryErrorReport(m);
      code = 1;
    } else {
      code = IoErrorReport(m, failure, false);
    }
    return false;
  }
  return true;
}

void DrawProgressScreen(Machine& m, std::string_view title) {
  SetTextMode(m);
  SetCursorShape(m, 0);
  FillScreen(m, InstallTextAttr, InstallBackground);
  DrawMessageBox(m, 1, title, InstallTitleAttr);
}

void EndWithNotes(Machine& m, std::string_view title, const std::vector<std::string>& paragraphs) {
  DrawMessageBox(m, 21, PressAnyKey, InstallPressAttr);
  WaitAnyKey(m);
  FillScreen(m, InstallTextAttr, InstallBackground);
  DrawMessageBox(m, 1, title, InstallTitleAttr);
  DrawNotesBox(m, NotesLines(paragraphs));
  MoveCursor(m, 1, 24);
  SetCursorShape(m, 1);
  m.Present();
}

// GoldED+ hands over the message in the set XLATLOCALSET names.
std::string CharsetNote(const ConfigFile& golded) {
  const std::string charset = LocalCharset(golded);
  if (!charset.empty())
    return "The messages come in " + charset + ", as XLATLOCALSET says: the line ends with /CS:" + charset + ".";
  return "Messages that are neither UTF-8 nor CP437 need /CS:name on that line, as in /CS:CP866.";
}

// What the notes say of an entry that stands in GoldED's files.
std::vector<std::string> HookNotes(uint32_t number, std::string_view key, const ConfigFile& golded,
                                   const ConfigFile& keys, std::string_view program) {
  const std::string entry = "\"EXTERNUTIL " + std::to_string(number) + "\" en el " + golded.ShownName();
  const std::string bound = key.empty() ? ", but no key of " + keys.ShownName() + " runs it yet."
                                        : " and by the key " + KeyShown(key) + " en el " + keys.ShownName() + ".";
  return {
      "The file " + PathShown(program) + " is run by the line " + entry + bound +
          " If you move it, you shall modify that line by writting the right path.",
      "You may also add all the parameters you want by editing the line " + entry +
          ": write them after @path @file, as /NS.",
      CharsetNote(golded),
  };
}

// Appends the entry and its binding in the files' own line ends. GoldED's main file gets
// its lines on disk first; a failure takes back what was appended to both.
bool Update(DosFiles& files, const ConfigFile& keys, const ConfigFile& golded, uint16_t utilNumber,
            std::string_view freeKey, std::string_view program, IoFailure& failure) {
  TextWriter keysOut(files), goldedOut(files);
  auto failed = [&](int e, FileOp op, const std::string& path) {
    if (!e) return false;
    failure = {e, op, path};
    goldedOut.UndoAppend();
    keysOut.UndoAppend();
    return true;
  };
  auto write = [&](TextWriter& out, const std::vector<std::string>& lines, std::string_view end) {
    for (const std::string& line : lines)
      if (failed(out.Write(line + std::string(end)), FileOp::Write, out.hostPath())) return false;
    return !failed(out.Sync(), FileOp::Write, out.hostPath());
  };
  if (failed(keysOut.OpenAppend(keys.name), FileOp::Open, keysOut.hostPath())) return false;
  if (failed(goldedOut.OpenAppend(golded.name), FileOp::Open, goldedOut.hostPath())) return false;
  if (!write(goldedOut, UtilEntryLines(utilNumber, program, LocalCharset(golded)), golded.LineEnd())) return false;
  if (!write(keysOut, KeyBindingLines(freeKey, utilNumber), keys.LineEnd())) return false;
  if (failed(keysOut.Close(), FileOp::Close, keysOut.hostPath())) return false;
  return !failed(goldedOut.Close(), FileOp::Close, goldedOut.hostPath());
}

// "Actualizating", "writting" and "en el" are the program's own words, kept as its users
// have always read them.
std::string Updating(const ConfigFile* first, const ConfigFile* second) {
  std::string text = "Actualizating " + first->ShownName();
  if (second) text += " and " + second->ShownName();
  return text + "...";
}

std::string FitBox(std::string text) {
  if (text.size() > MaxBoxText) text.resize(MaxBoxText);
  return text;
}

}  // namespace

InstallAction ParseInstallArguments(const std::vector<std::string_view>& args) {
  if (args.empty()) return InstallAction::Install;
  if (args.size() > 1) return InstallAction::BadArguments;
  const std::string_view a = args[0];
  if (a == "--help" || a == "-h") return InstallAction::Help;
  if (a == "--version" || a == "-V") return InstallAction::Version;
  if (a == "--remove") return InstallAction::Remove;
  return InstallAction::BadArguments;
}

std::string InstallUsage() {
  return "Use: kestro-install [--remove]\n"
         "  Run it in GoldED's directory: it hooks Kestro into golded.conf (or golded.cfg)\n"
         "  and goldkeys.cfg, one ExternUtil entry and one key to run it.\n"
         "  --remove       takes out the lines it wrote\n"
         "  -h, --help     shows this text\n"
         "  -V, --version  shows the version\n";
}

std::string InstallVersionLine() { return "kestro-install " + std::string(KestroVersion) + "\n"; }

void DrawMessageBox(Machine& m, int row, std::string_view text, uint8_t attribute) {
  const int length = static_cast<int>(text.size());
  const int x = std::max((ScreenColumns - length - 6) / 2, 0);
  const std::string top = FrameLine(TopLeft, Rule(length + 2), TopRight);
  const std::string middle = FrameLine(Vertical, " " + std::string(text) + " ", Vertical);
  const std::string bottom = FrameLine(BottomLeft, Rule(length + 2), BottomRight);
  PutText(m, row, x, top, InstallTextAttr);
  PutText(m, row + 1, x, middle, InstallTextAttr);
  PutText(m, row + 2, x, bottom, InstallTextAttr);
  Shade(m, row + 1, x + 3, x + length + 2, attribute);
  Shade(m, row + 1, x + length + 6, x + length + 7, InstallShadowAttr);
  Shade(m, row + 2, x + length + 6, x + length + 7, InstallShadowAttr);
  Shade(m, row + 3, x + 2, x + length + 7, InstallShadowAttr);
}

void WaitAnyKey(Machine& m) {
  uint8_t key = 0;
  auto next = [&m, &key] {
    while (!m.PollKey(key)) {
      m.Present();
      m.Wait();
    }
  };
  m.Present();
  next();
  if (key == 0) next();  // the scan code of an extended key belongs to the same stroke
}

std::vector<std::string> NotesLines(const std::vector<std::string>& paragraphs) {
  auto framed = [](std::string_view inner) { return FrameLine(Vertical, inner, Vertical); };
  const std::string empty = framed(std::string(NotesInner, ' '));
  std::vector<std::string> lines = {FrameLine(TopLeft, Rule(1) + " NOTES " + Rule(60), TopRight), empty};
  for (const std::string& paragraph : paragraphs) {
    // The first line two blanks in, the ones after it six, two blanks before the frame.
    std::string line = "  ";
    auto flush = [&] {
      line.resize(NotesInner, ' ');
      lines.push_back(framed(line));
      line = "      ";
    };
    size_t at = 0;
    bool fresh = true;
    while (at < paragraph.size()) {
      const size_t space = paragraph.find(' ', at);
      std::string_view word = std::string_view(paragraph).substr(at, space == std::string::npos ? std::string::npos : space - at);
      at = space == std::string::npos ? paragraph.size() : space + 1;
      if (word.empty()) continue;
      for (;;) {
        const int used = static_cast<int>(line.size()) + (fresh ? 0 : 1);
        const size_t room = static_cast<size_t>(std::max(NotesInner - 2 - used, 0));
        if (word.size() <= room) {
          if (!fresh) line += ' ';
          line.append(word);
          fresh = false;
          break;
        }
        if (!fresh) {
          flush();
          fresh = true;
          continue;
        }
        // Longer than a whole line (a long path): cut where the line ends.
        line.append(word.substr(0, room));
        word.remove_prefix(room);
        flush();
      }
    }
    if (!fresh) flush();
    lines.push_back(empty);
  }
  lines.push_back(FrameLine(BottomLeft, Rule(NotesInner), BottomRight));
  return lines;
}

void DrawNotesBox(Machine& m, const std::vector<std::string>& lines) {
  const int height = std::min(static_cast<int>(lines.size()), NotesLastRow - NotesTop + 1);
  for (int k = 0; k < height; ++k) {
    // A box too tall for the screen keeps its bottom frame.
    const std::string& line = k == height - 1 ? lines.back() : lines[static_cast<size_t>(k)];
    PutText(m, NotesTop + k, NotesLeft, line, InstallTextAttr);
  }
  const int bottom = NotesTop + height - 1;
  for (int row = NotesTop + 1; row <= bottom; ++row) Shade(m, row, 76, 77, InstallShadowAttr);
  Shade(m, bottom + 1, 6, 77, InstallShadowAttr);
  PutText(m, 24, 0, std::string(ScreenColumns, ' '), ClearedAttr);
  Shade(m, NotesTop, 8, 12, InstallNotesAttr);
}

int RunInstall(Machine& m, const std::string& kestroPath) {
  ConfigFile keys, golded;
  int code = 0;
  if (!LoadBoth(m, keys, golded, code)) return code;
  // Without a path from the caller, sh finds the installed program on PATH.
  const std::string program = kestroPath.empty() ? "kestro" : kestroPath;

  DrawProgressScreen(m, Title());
  DrawMessageBox(m, 6, SearchingUtil, InstallTextAttr);
  m.Present();

  const std::vector<HookedEntry> hooked = EntriesRunning(golded, program);
  if (!hooked.empty()) {
    // Hooked in already: a second entry would only take another key.
    const uint32_t number = hooked.front().number;
    std::string key;
    for (size_t i = 0; i < keys.lines.size() && key.empty(); ++i) LineRunsUtil(keys.Text(i), number, key);
    DrawMessageBox(m, 6, std::string(SearchingUtil) + "  Kestro is already EXTERNUTIL " + std::to_string(number),
                   InstallTextAttr);
    DrawMessageBox(m, 11, SearchingKey, InstallTextAttr);
    DrawMessageBox(m, 11,
                   std::string(SearchingKey) + (key.empty() ? "  No key runs EXTERNUTIL " + std::to_string(number)
                                                            : "  Kestro is already on " + KeyShown(key)),
                   InstallTextAttr);
    DrawMessageBox(m, 16, "Nothing to actualizate: " + std::string(NothingChanged), InstallTextAttr);
    EndWithNotes(m, Title(), HookNotes(number, key, golded, keys, program));
    return 0;
  }

  uint16_t utilNumber = 1;
  if (FindFreeUtilNumber(golded, utilNumber) == SearchResult::NoneFree) {
    NoneFreeReport(m, "    No free ExternUtil number was found !!!", 54);
    return 1;
  }
  DrawMessageBox(m, 6, std::string(SearchingUtil) + "  Found: " + std::to_string(utilNumber), InstallTextAttr);

  DrawMessageBox(m, 11, SearchingKey, InstallTextAttr);
  m.Present();
  std::string freeKey;
  if (FindFreeKey(keys, freeKey) == SearchResult::NoneFree) {
    NoneFreeReport(m, "    No free key was found !!!", 31);
    return 1;
  }
  DrawMessageBox(m, 11, std::string(SearchingKey) + " Found: " + KeyShown(freeKey), InstallTextAttr);

  const std::string updating = Updating(&golded, &keys);
  DrawMessageBox(m, 16, updating, InstallTextAttr);
  m.Present();
  IoFailure failure;
  if (!Update(m.files, keys, golded, utilNumber, freeKey, program, failure)) return IoErrorReport(m, failure, true);
  DrawMessageBox(m, 16, updating + "  OK", InstallTextAttr);
  EndWithNotes(m, Title(), HookNotes(utilNumber, freeKey, golded, keys, program));
  return 0;
}

int RunRemove(Machine& m, const std::string& kestroPath) {
  ConfigFile keys, golded;
  int code = 0;
  if (!LoadBoth(m, keys, golded, code)) return code;
  const std::string program = kestroPath.empty() ? "kestro" : kestroPath;

  DrawProgressScreen(m, RemovalTitle());
  const std::string searchingEntry = "Searching Kestro en el " + golded.ShownName() + "...";
  DrawMessageBox(m, 6, searchingEntry, InstallTextAttr);
  m.Present();

  const std::vector<HookedEntry> entries = EntriesRunning(golded, program);
  if (entries.empty()) {
    DrawMessageBox(m, 6, searchingEntry + "  Not found", InstallTextAttr);
    DrawMessageBox(m, 16, "Nothing to remove: " + std::string(NothingChanged), InstallTextAttr);
    EndWithNotes(m, RemovalTitle(),
                 {"Kestro was not hooked: no line of " + golded.ShownName() + " calls the file " + PathShown(program) +
                  ". Nothing was removed."});
    return 0;
  }

  std::vector<ByteRange> goldedCuts, keysCuts;
  std::vector<std::string> notes;
  std::string numbers;
  for (const HookedEntry& entry : entries) {
    const ByteRange block = WrittenBlock(golded, entry.line, GoldedComment);
    goldedCuts.push_back(block);
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(entry.number);
    notes.push_back("Removed from " + golded.ShownName() + ": the line \"EXTERNUTIL " + std::to_string(entry.number) +
                    "\" that called the file " + PathShown(program) +
                    (block.begin < golded.lines[entry.line].begin ? ", and its comment lines." : "."));
  }
  DrawMessageBox(m, 6, FitBox(searchingEntry + "  Found: EXTERNUTIL " + numbers), InstallTextAttr);

  const std::string searchingKey = "Searching its key en el " + keys.ShownName() + "...";
  DrawMessageBox(m, 11, searchingKey, InstallTextAttr);
  m.Present();
  std::string found;
  std::string key;
  for (size_t i = 0; i < keys.lines.size(); ++i) {
    for (const HookedEntry& entry : entries) {
      if (!LineRunsUtil(keys.Text(i), entry.number, key)) continue;
      const ByteRange block = WrittenBlock(keys, i, "; " + KeyDisplayName(key) + " : Run Kestro on actual message");
      keysCuts.push_back(block);
      found += (found.empty() ? "" : ", ") + KeyShown(key);
      notes.push_back("Removed from " + keys.ShownName() + ": the key " + KeyShown(key) + " that ran it" +
                      (block.begin < keys.lines[i].begin ? ", and its comment lines." : "."));
      break;
    }
  }
  if (keysCuts.empty()) notes.push_back("No key of " + keys.ShownName() + " ran it: that file was not changed.");
  DrawMessageBox(m, 11, FitBox(searchingKey + "  " + (found.empty() ? "Not found" : "Found: " + found)),
                 InstallTextAttr);

  const std::string updating = keysCuts.empty() ? Updating(&golded, nullptr) : Updating(&golded, &keys);
  DrawMessageBox(m, 16, updating, InstallTextAttr);
  m.Present();
  IoFailure failure;
  // The binding goes first: a key left without its entry would run nothing at all.
  if (!keysCuts.empty() && !RewriteWithout(m.files, keys, keysCuts, failure)) return IoErrorReport(m, failure, true);
  if (!RewriteWithout(m.files, golded, goldedCuts, failure)) return IoErrorReport(m, failure, true);
  DrawMessageBox(m, 16, updating + "  OK", InstallTextAttr);
  EndWithNotes(m, RemovalTitle(), notes);
  return 0;
}

}  // namespace kestro
