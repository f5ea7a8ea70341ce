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
constexpr std::string_view FinishHint = "Press any key to finish";

constexpr int NotesTop = 7;
constexpr int NotesHighTop = 5;  // right under the title box's shadow
// This is NotesLastRow - NotesHighTop + 1, so 22 - 5 + 1 = 18. The three change together, or End
// would drop the empty lines at the wrong size.
constexpr size_t NotesMaxRows = 18;  // rows 5 to 22
constexpr int NotesLeft = 4;
constexpr int NotesInner = 68;  // between the frames of the 72-character lines
constexpr int NotesLastRow = 22;  // the cursor ends on row 23
// DrawMessageBox adds six columns to its text, so 74 + 6 = 80.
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
  // A box low on the screen may have its shadow below the last row. toColumn is itself shaded,
  // hence the clip to ScreenColumns - 1.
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
  // The least width also keeps Rule(w - 10) positive. The top rule is 3 + 7 + (w - 10) = w
  // characters after its two blanks, the same as the bottom one.
  size_t width = 52;
  for (const std::string& line : message) width = std::max(width, line.size());
  const int w = static_cast<int>(width);
  return FramedReport("  " + Rule(3) + " ERROR " + Rule(w - 10), message, "  " + Rule(w));
}

// One run's screen: drawn on a terminal, left out without one. Either way what the run
// did ends as plain lines on standard output, where the shell's prompt comes after them.
struct Session {
  Machine& m;
  bool screens = true;
  // Set by Start and cleared by Leave. It lets Leave be called before Start or twice without
  // touching the terminal.
  bool drawn = false;

  // Presented at once, so that the user sees a step while the work behind it goes on. Without
  // screens it does nothing, and callers need no test of their own.
  void Box(int row, std::string_view text, uint8_t attribute = InstallTextAttr) {
    if (!screens) return;
    DrawMessageBox(m, row, text, attribute);
    m.Present();
  }
  // Does not present anything itself: the title appears with the first Box after it.
  void Start(std::string_view title) {
    if (!screens) return;
    SetTextMode(m);
    SetCursorShape(m, 0);
    FillScreen(m, InstallTextAttr, InstallBackground);
    DrawMessageBox(m, 1, title, InstallTitleAttr);
    drawn = true;
  }
  // The full screen goes before a report or the plain lines, so that they and the
  // prompt after them stand on the user's own terminal.
  void Leave() {
    // The wipe is presented before the terminal is given back. Every error report that can follow
    // Start calls this first, or its text would be lost with the full screen.
    if (!drawn) return;
    FillScreen(m, ClearedAttr, ' ');
    MoveCursor(m, {0, 0});
    SetCursorShape(m, 1);
    m.Present();
    m.RestoreTerminal();
    drawn = false;
  }
  // Closes a run that did not fail. The first key press lets the user read the search boxes before
  // the notes replace them, the second ends the notes. Then the same paragraphs go out as plain
  // lines, and without a terminal those lines are the whole output.
  void End(std::string_view title, const std::vector<std::string>& paragraphs) {
    if (screens && drawn) {
      DrawMessageBox(m, 21, PressAnyKey, InstallPressAttr);
      WaitAnyKey(m);
      FillScreen(m, InstallTextAttr, InstallBackground);
      DrawMessageBox(m, 1, title, InstallTitleAttr);
      // Without the empty lines between paragraphs when they would not fit.
      std::vector<std::string> lines = NotesLines(paragraphs);
      // NotesLines counts the frame as well, so 18 lines still fit with their spacing and 19 are
      // laid out again without it.
      if (lines.size() > NotesMaxRows) lines = NotesLines(paragraphs, false);
      DrawNotesBox(m, lines);
      PutText(m, 24, 0, FinishHint, ClearedAttr);
      MoveCursor(m, {23, 0});
      SetCursorShape(m, 1);
      WaitAnyKey(m);
      Leave();
    }
    // Kestro's own words are plain ASCII; the names in them are spelt as the system
    // spells them, which the locale's set shows.
    WriteText(m, std::string(title) + "\r\n");
    for (const std::string& p : paragraphs) {
      WriteText(m, "  ");
      m.WriteStdoutName(p);
      WriteText(m, "\r\n");
    }
  }
};

// ruleWidth is the full width of the top line with its two blanks. The header takes 25 characters,
// so 54 leaves a rule of 29, and a ruleWidth below 25 would make that count negative.
void NoneFreeReport(Session& s, std::string_view message, int ruleWidth) {
  s.Leave();
  const std::string header = "  " + Rule(3) + " ERROR NOT BEHOLDED ";
  WriteErrorText(s.m, FramedReport(header + Rule(ruleWidth - static_cast<int>(header.size())), {std::string(message)},
                                   "  " + Rule(ruleWidth - 2)));
}

// Operations without a case of their own are reported as writing.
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

// Returns the DOS error number that it prints; the callers pass it on as the exit code of the
// program.
int IoErrorReport(Session& s, const IoFailure& failure) {
  s.Leave();
  const int code = DosErrorNumber(failure.error, failure.op);
  WriteErrorText(s.m, ErrorReport({"    Input/output error " + std::to_string(code) + " " + Doing(failure.op) + " " +
                                   failure.hostPath}));
  return code;
}

std::string KeyShown(std::string_view key) { return KeyDisplayName(key) + " (" + std::string(key) + ")"; }

// Keeps the end of the path, where the file name is. A path of 150 bytes loses its first 33 and
// shows "..." and the last 117, 120 in all.
std::string PathShown(std::string_view path) {
  if (path.size() <= MaxShownPath) return std::string(path);
  return "..." + std::string(path.substr(path.size() - (MaxShownPath - 3)));
}

// GoldED+'s configuration and its goldkeys.cfg read, or the run's report given: `code`
// is then its exit code. `keys.bytes` stays empty, and `keysMissing` true, when there
// is no goldkeys.cfg yet.
bool LoadSetup(Session& s, const InstallOptions& options, GoldedSetup& setup, ConfigFile& keys, bool& keysMissing,
               int& code) {
  // Runs before Session::Start, so its reports go straight to the user's terminal. When it returns
  // false the report is already written and the caller has only to return `code`.
  std::string found;
  std::vector<std::string> tried;
  if (!FindGoldedConfig(s.m.Files(), options.env, options.dir, found, tried)) {
    std::vector<std::string> message = {"    GoldED+'s configuration was not found. It was looked for in:"};
    for (const std::string& place : tried) message.push_back("      " + PathShown(place));
    message.push_back("    Name its folder with --dir, or set GOLDED to it, as for GoldED+ itself.");
    WriteErrorText(s.m, ErrorReport(message));
    code = 1;
    return false;
  }
  IoFailure failure;
  if (!ReadGoldedSetup(s.m.Files(), options.env, found, setup, failure)) {
    code = IoErrorReport(s, failure);
    return false;
  }
  // Asked before loading, since a missing goldkeys.cfg is a normal state while one that cannot be
  // read ends the run.
  keysMissing = !s.m.Files().Exists(setup.KeysPath());
  if (keysMissing) {
    keys = ConfigFile{};
    // The empty file still carries its path, which the notes show and which ReplaceFile needs to
    // make it.
    keys.name = keys.hostPath = setup.KeysPath();
    return true;
  }
  if (!LoadConfigFile(s.m.Files(), setup.KeysPath(), keys, failure)) {
    code = IoErrorReport(s, failure);
    return false;
  }
  return true;
}

std::string_view HookWhat(HookKind kind) {
  switch (kind) {
    case HookKind::TaglineFile: return "Kestro on its tagline file (kestro --edit)";
    case HookKind::Area: return "Kestro on the whole area (kestro --area)";
    default: return "Kestro on the message";
  }
}

// Where the taglines go, and what GoldED+ needs to draw them.
std::string TaglineNote(const GoldedSetup& setup) {
  // taglineFile is where GoldED+ looks, so Kestro must write there. Without one, KESTRO.TXT in
  // GOLDPATH is proposed together with the TAGLINE line that makes GoldED+ read it.
  if (!setup.taglineFile.empty())
    return "Kestro saves the taglines to " + PathShown(setup.taglineFile) + ", the file of the line \"TAGLINE " +
           setup.taglineAsWritten + "\", where GoldED+ takes its taglines from.";
  return "Kestro saves the taglines to " + PathShown(setup.goldPath + "KESTRO.TXT") +
         ". For GoldED+ to draw them into your messages, add this line to " + setup.golded.ShownName() +
         ": TAGLINE @" + setup.goldPath + "KESTRO.TXT";
}

std::string CharsetNote(const GoldedSetup& setup) {
  // An empty result has two causes, told apart by localSet: a name that is not known, or no
  // XLATLOCALSET at all.
  const std::string known = KnownCharset(setup.localSet);
  if (!known.empty())
    return "The messages come in " + known + ", as XLATLOCALSET says: the lines end with /CS:" + known + ".";
  if (!setup.localSet.empty())
    return "XLATLOCALSET names " + setup.localSet + ", a character set Kestro does not know: the lines have no /CS:, "
           "and Kestro tells UTF-8 from CP437 by itself. Write /CS: and a set Kestro knows (see Kestro.DOC) after @file "
           "if your messages are in another.";
  return "Messages that are neither UTF-8 nor CP437 need /CS:name on those lines, as in /CS:CP866.";
}

std::string MarkNote(const GoldedSetup& setup) {
  // The usual dot needs no note, and the empty result tells InstalledNotes to leave the paragraph
  // out. With TAGLINECHAR "*" the note shows "*** ".
  if (setup.taglineChar == '.' || setup.taglineChar == '\0') return {};
  const std::string mark(3, setup.taglineChar);
  return "TAGLINECHAR is " + std::string(1, setup.taglineChar) + ": Kestro collects the taglines GoldED+ writes (\"" +
         mark + " \") as well as the usual \"... \" ones.";
}

// One entry to write: the number ties the EXTERNUTIL line in golded.cfg to the key that runs it in
// goldkeys.cfg.
struct Hook {
  HookKind kind;
  uint16_t number;
  std::string key;
};

std::vector<std::string> InstalledNotes(const std::vector<Hook>& hooks, const GoldedSetup& setup,
                                        const ConfigFile& keys, std::string_view program, bool madeKeys) {
  std::vector<std::string> notes;
  std::string keyList;
  for (const Hook& h : hooks) {
    keyList += (keyList.empty() ? "" : "; ") + KeyShown(h.key) + ": " + std::string(HookWhat(h.kind)) +
               ", \"EXTERNUTIL " + std::to_string(h.number) + "\"";
  }
  notes.push_back("Keys: " + keyList + ".");
  notes.push_back("The lines are in " + PathShown(setup.golded.hostPath) + " and " + PathShown(keys.hostPath) +
                  (madeKeys ? " (made now: GoldED+ reads it when it is there)." : "."));
  notes.push_back(TaglineNote(setup));
  notes.push_back("They run " + PathShown(program) +
                  ". If you move it, you shall modify those lines by writting the right path; you may add all the "
                  "parameters you want after @file, as /NS.");
  notes.push_back(CharsetNote(setup));
  if (const std::string mark = MarkNote(setup); !mark.empty()) notes.push_back(mark);
  return notes;
}

// `second` is null when only one file is rewritten, as in a removal that finds no key of its own.
std::string Updating(const ConfigFile* first, const ConfigFile* second) {
  std::string text = "Actualizating " + first->ShownName();
  if (second) text += " and " + second->ShownName();
  return text + "...";
}

// DrawMessageBox does not shorten its text, so any box that holds a file name or a list passes
// through here first. The cut counts bytes.
std::string FitBox(std::string text) {
  if (text.size() > MaxBoxText) text.resize(MaxBoxText);
  return text;
}

}  // namespace

// Help and version count only as the sole argument; beside another one they give BadArguments.
// --remove and --dir are taken once, and a repeat is an error. No arguments at all mean Install.
InstallArguments ParseInstallArguments(const std::vector<std::string_view>& args) {
  InstallArguments parsed;
  bool remove = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (args.size() == 1 && (a == "--help" || a == "-h")) return {InstallAction::Help, {}};
    if (args.size() == 1 && (a == "--version" || a == "-V")) return {InstallAction::Version, {}};
    if (a == "--remove" && !remove) {
      remove = true;
    } else if (a == "--dir" && i + 1 < args.size() && parsed.dir.empty() && !args[i + 1].empty()) {
      // The increment takes the folder along with its option, so a folder is not read as an
      // option: "--dir --remove" names a folder called "--remove".
      parsed.dir = std::string(args[++i]);
    } else if (a.starts_with("--dir=") && a.size() > 6 && parsed.dir.empty()) {
      // "--dir=" is six characters long; with nothing after it the argument falls through to
      // BadArguments.
      parsed.dir = std::string(a.substr(6));
    } else {
      return {InstallAction::BadArguments, {}};
    }
  }
  parsed.action = remove ? InstallAction::Remove : InstallAction::Install;
  return parsed;
}

std::string InstallUsage() {
  return "Use: kestro-install [--remove] [--dir DIR]\n"
         "  Hooks Kestro into GoldED+: three ExternUtil entries in its golded.cfg (or\n"
         "  golded.conf) and a key for each in the goldkeys.cfg it reads.\n"
         "  It finds them as GoldED+ does: $GOLDED, $GED, ~/fido/etc/, ~/ftn/etc/,\n"
         "  ~/.golded/, then the current directory.\n"
         "  --dir DIR      GoldED+'s folder (or its configuration file)\n"
         "  --remove       takes out the lines it wrote\n"
         "  -h, --help     shows this text\n"
         "  -V, --version  shows the version\n";
}

std::string InstallVersionLine() { return "kestro-install " + std::string(KestroVersion) + "\n"; }

// Covers rows `row` to row + 2 and a shadow on row + 3, so boxes five rows apart do not touch. The
// width is the text plus two blanks and a frame character and a blank on both sides.
void DrawMessageBox(Machine& m, int row, std::string_view text, uint8_t attribute) {
  const int length = static_cast<int>(text.size());
  // Centred, shadow not counted: 28 characters on 80 columns start at (80 - 28 - 6) / 2 = 23. Too
  // long a text starts at column 0.
  const int x = std::max((ScreenColumns - length - 6) / 2, 0);
  const std::string top = FrameLine(TopLeft, Rule(length + 2), TopRight);
  const std::string middle = FrameLine(Vertical, " " + std::string(text) + " ", Vertical);
  const std::string bottom = FrameLine(BottomLeft, Rule(length + 2), BottomRight);
  PutText(m, row, x, top, InstallTextAttr);
  PutText(m, row + 1, x, middle, InstallTextAttr);
  PutText(m, row + 2, x, bottom, InstallTextAttr);
  // The text begins after blank, frame and blank, at x + 3. Only its own columns get `attribute`,
  // after PutText has given the whole row the plain one.
  Shade(m, row + 1, x + 3, x + length + 2, attribute);
  // The shadow is two columns wide, starts one row below the top and, underneath, two columns in
  // from the left.
  Shade(m, row + 1, x + length + 6, x + length + 7, InstallShadowAttr);
  Shade(m, row + 2, x + length + 6, x + length + 7, InstallShadowAttr);
  Shade(m, row + 3, x + 2, x + length + 7, InstallShadowAttr);
}

// A zero byte announces an extended key, whose second byte must be read here as well. Left
// waiting, it would answer the next call: an arrow key at End's first wait would close the notes
// unread.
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

// Lays the paragraphs out as finished rows, frame included, each 72 characters wide. Words are
// split at blanks, and a run of blanks shrinks to one. `spaced` puts an empty row after every
// paragraph; without it only the last one has it, above the bottom frame.
std::vector<std::string> NotesLines(const std::vector<std::string>& paragraphs, bool spaced) {
  auto framed = [](std::string_view inner) { return FrameLine(Vertical, inner, Vertical); };
  const std::string empty = framed(std::string(NotesInner, ' '));
  // The inside must come to NotesInner like the other rows: 1 + 7 for " NOTES " + 60 = 68.
  std::vector<std::string> lines = {FrameLine(TopLeft, Rule(1) + " NOTES " + Rule(60), TopRight), empty};
  for (const std::string& paragraph : paragraphs) {
    // The first line two blanks in, the ones after it six, two blanks before the frame.
    std::string line = "  ";
    // Pads the line to the frame, stores it and begins the next with the deeper indent. It leaves
    // `fresh` alone, so a caller that breaks between words sets it.
    auto flush = [&] {
      line.resize(NotesInner, ' ');
      lines.push_back(framed(line));
      line = "      ";
    };
    size_t at = 0;
    // True while the line holds nothing but its indent: then no blank goes before the word, and a
    // word that does not fit has to be cut.
    bool fresh = true;
    while (at < paragraph.size()) {
      const size_t space = paragraph.find(' ', at);
      std::string_view word = std::string_view(paragraph).substr(at, space == std::string::npos ? std::string::npos : space - at);
      at = space == std::string::npos ? paragraph.size() : space + 1;
      if (word.empty()) continue;
      for (;;) {
        // Counts the blank that would go before the word. A first line has room for 68 - 2 - 2 =
        // 64 characters, a later one for 60.
        const int used = static_cast<int>(line.size()) + (fresh ? 0 : 1);
        const size_t room = static_cast<size_t>(std::max(NotesInner - 2 - used, 0));
        if (word.size() <= room) {
          if (!fresh) line += ' ';
          line.append(word);
          fresh = false;
          break;
        }
        // A word that does not fit first gets a line of its own and is measured again. Only if it
        // is too long even for that is it cut.
        if (!fresh) {
          flush();
          fresh = true;
          continue;
        }
        // Longer than a whole line (a long path): cut where the line ends.
        line.append(word.substr(0, room));
        // Room is at least 60 on a fresh line, so each pass shortens the word and the loop ends. A
        // path of 120 characters after other words fills two lines of 60.
        word.remove_prefix(room);
        flush();
      }
    }
    // Writes the last, unfinished line. A paragraph without words has none and adds no text row.
    if (!fresh) flush();
    // Compares addresses, not texts, so an earlier paragraph with the same words is not taken for
    // the last.
    if (spaced || &paragraph == &paragraphs.back()) lines.push_back(empty);
  }
  lines.push_back(FrameLine(BottomLeft, Rule(NotesInner), BottomRight));
  return lines;
}

void DrawNotesBox(Machine& m, const std::vector<std::string>& lines) {
  // Up under the title box when the notes need the rows; the plain lines after the
  // screen hold them whole in any case.
  const int rows = static_cast<int>(lines.size());
  // From row 7 there are 22 - 7 + 1 = 16 rows. 14 lines start there; 17 move the box up to row 5.
  const int top = rows > NotesLastRow - NotesTop + 1 ? NotesHighTop : NotesTop;
  const int height = std::min(rows, NotesLastRow - top + 1);
  for (int k = 0; k < height; ++k) {
    // A box too tall for the screen keeps its bottom frame.
    const std::string& line = k == height - 1 ? lines.back() : lines[static_cast<size_t>(k)];
    PutText(m, top + k, NotesLeft, line, InstallTextAttr);
  }
  const int bottom = top + height - 1;
  // The box spans columns 4 to 75, so its shadow falls on 76 and 77.
  for (int row = top + 1; row <= bottom; ++row) Shade(m, row, 76, 77, InstallShadowAttr);
  Shade(m, bottom + 1, 6, 77, InstallShadowAttr);
  PutText(m, 24, 0, std::string(ScreenColumns, ' '), ClearedAttr);
  // Recolours the word NOTES: the row starts at column 4 with a blank, the corner, one rule
  // character and another blank, which puts the N at column 8.
  Shade(m, top, 8, 12, InstallNotesAttr);
}

// Searches and checks first, and writes nothing until entries, keys and both new contents are
// ready, so a run that stops earlier leaves the files as they were. Returns 0 when hooked or
// already hooked, 1 when there is no configuration, no free number or key, or no way to make
// goldkeys.cfg, and a DOS error number on a file failure.
int RunInstall(Machine& m, const InstallOptions& options) {
  Session s{m, m.FullScreenUnavailable().empty()};
  GoldedSetup setup;
  ConfigFile keys;
  bool keysMissing = false;
  int code = 0;
  if (!LoadSetup(s, options, setup, keys, keysMissing, code)) return code;
  const ConfigFile& golded = setup.golded;
  // Without a path from the caller, sh finds the installed program on PATH.
  const std::string program = options.kestroPath.empty() ? "kestro" : options.kestroPath;

  s.Start(Title());
  s.Box(6, SearchingUtil);

  const std::vector<HookedEntry> hooked = EntriesRunning(golded, program);
  if (!hooked.empty()) {
    // Hooked in already: more entries would only take more keys.
    std::vector<std::string> notes;
    std::string numbers;
    for (const HookedEntry& e : hooked) {
      std::string key;
      // Stops at the first line that runs this number; `key` stays empty when there is none, which
      // changes the wording of the note.
      for (size_t i = 0; i < keys.lines.size() && key.empty(); ++i) LineRunsUtil(keys.Text(i), e.number, key);
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(e.number);
      notes.push_back(std::string(HookWhat(e.kind)) + " is already \"EXTERNUTIL " + std::to_string(e.number) +
                      "\" en el " + golded.ShownName() +
                      (key.empty() ? ", but no key of " + keys.ShownName() + " runs it yet." : ", on the key " + KeyShown(key) + "."));
      // The tagline entry is left out of this advice, which concerns the message handed over.
      if (e.kind != HookKind::TaglineFile && !e.keepsControl)
        notes.push_back("That line has no -KeepCtrl: under EXTERNOPTIONS -NoKeepCtrl GoldED+ hands over the message "
                        "without its origin line. Write -KeepCtrl after its number: \"EXTERNUTIL " +
                        std::to_string(e.number) + " -KeepCtrl ...\".");
    }
    // Stays true only if each kind in AllHooks has an entry. A partial set is not completed here:
    // the user is told to remove and install again.
    bool all = true;
    for (HookKind kind : AllHooks) {
      bool has = false;
      for (const HookedEntry& e : hooked) has = has || e.kind == kind;
      all = all && has;
    }
    if (!all)
      notes.push_back("To add the keys for " + std::string(HookWhat(HookKind::TaglineFile)) + " and " +
                      std::string(HookWhat(HookKind::Area)) +
                      ", run kestro-install --remove, then kestro-install again.");
    notes.push_back(TaglineNote(setup));
    s.Box(6, FitBox(std::string(SearchingUtil) + "  Kestro is already EXTERNUTIL " + numbers));
    s.Box(16, "Nothing to actualizate: " + std::string(NothingChanged));
    s.End(Title(), notes);
    return 0;
  }

  // A copy of the numbers from golded.cfg and its includes, to which those bound in goldkeys.cfg
  // are added.
  std::set<uint32_t> used = setup.usedNumbers;
  // A number that a key already runs would give the user's own key to Kestro.
  for (size_t i = 0; i < keys.lines.size(); ++i)
    if (const uint32_t n = BoundUtilNumber(keys.Text(i))) used.insert(n);
  // May give fewer numbers than asked for. Only an empty list stops the run; a short one leads to
  // fewer hooks and a note about it at the end.
  const std::vector<uint16_t> numbers = FreeUtilNumbers(used, std::size(AllHooks));
  if (numbers.empty()) {
    NoneFreeReport(s, "    No free ExternUtil number was found !!!", 54);
    return 1;
  }
  std::string found;
  for (uint16_t n : numbers) found += (found.empty() ? "" : ", ") + std::to_string(n);
  s.Box(6, FitBox(std::string(SearchingUtil) + "  Found: " + found));

  s.Box(11, SearchingKey);
  // No more keys are asked for than there are numbers to run.
  const std::vector<std::string> freeKeys = FreeKeys(keys, numbers.size());
  if (freeKeys.empty()) {
    NoneFreeReport(s, "    No free key was found !!!", 31);
    return 1;
  }
  std::string shownKeys;
  for (const std::string& k : freeKeys)
    shownKeys += (shownKeys.empty() ? "" : ", ") + (freeKeys.size() == 1 ? KeyShown(k) : KeyDisplayName(k));
  s.Box(11, FitBox(std::string(SearchingKey) + " Found: " + shownKeys));

  // Checked before any write. An existing goldkeys.cfg is no problem here, since the bindings are
  // added to what it already holds.
  if (keysMissing && setup.keyDefaultsOff) {
    s.Leave();
    WriteErrorText(m, ErrorReport({"    " + golded.ShownName() + " says KEYBDEFAULTS No, and there is no " +
                                       std::string(GoldkeysConfigName) + " in " + setup.goldPath,
                                   "    A goldkeys.cfg made now would leave GoldED+ without its keys: nothing was changed"}));
    return 1;
  }

  // The message entry first; the others while numbers and keys last.
  std::vector<Hook> hooks;
  // Pairs by position, in the order of AllHooks, until the shorter list ends: three numbers and
  // two keys give two hooks, and the third number stays unused.
  for (size_t i = 0; i < numbers.size() && i < freeKeys.size(); ++i) hooks.push_back({AllHooks[i], numbers[i], freeKeys[i]});
  const EntryOptions entryOptions = EntryOptionsFor(setup);
  std::vector<std::vector<std::string>> goldedBlocks, keyBlocks;
  for (const Hook& h : hooks) {
    goldedBlocks.push_back(UtilEntryLines(h.kind, h.number, program, entryOptions));
    keyBlocks.push_back(KeyBindingLines(h.kind, h.key, h.number));
  }
  std::string keysBytes;
  if (keysMissing) {
    // A new file has no line end of its own to follow, so it takes that of golded.cfg. RunRemove
    // later compares against this same header to recognise a file made here.
    keysBytes = std::string(MadeKeysHeader) + std::string(golded.LineEnd());
    for (const auto& block : keyBlocks)
      for (const std::string& line : block) keysBytes += line + std::string(golded.LineEnd());
  } else {
    keysBytes = WithBlocks(keys, keyBlocks, keys.LineEnd());
  }

  const std::string updating = Updating(&golded, &keys);
  s.Box(16, FitBox(updating));
  IoFailure failure;
  // GoldED's main file first; a failure on the key file takes it back.
  if (!ReplaceFile(m.Files(), golded, WithBlocks(golded, goldedBlocks, golded.LineEnd()), failure))
    return IoErrorReport(s, failure);
  if (!ReplaceFile(m.Files(), keys, keysBytes, failure)) {
    IoFailure ignored;
    // golded.bytes still holds the contents read at the start, so writing them back undoes the
    // first step. `ignored` keeps the key file's failure as the one reported.
    ReplaceFile(m.Files(), golded, golded.bytes, ignored);
    return IoErrorReport(s, failure);
  }
  s.Box(16, FitBox(updating + "  OK"));
  std::vector<std::string> notes = InstalledNotes(hooks, setup, keys, program, keysMissing);
  if (hooks.size() < std::size(AllHooks))
    notes.push_back("Only " + std::to_string(hooks.size()) + " of the three keys found a free ExternUtil number and "
                    "a free key: free some in " + golded.ShownName() + " or " + keys.ShownName() +
                    ", run kestro-install --remove, then kestro-install again.");
  s.End(Title(), notes);
  return 0;
}

// Takes out the blocks that kestro-install wrote and leaves other lines that run Kestro in place,
// with a note. Finding nothing to remove is not an error and returns 0.
int RunRemove(Machine& m, const InstallOptions& options) {
  Session s{m, m.FullScreenUnavailable().empty()};
  GoldedSetup setup;
  ConfigFile keys;
  bool keysMissing = false;
  int code = 0;
  if (!LoadSetup(s, options, setup, keys, keysMissing, code)) return code;
  const ConfigFile& golded = setup.golded;
  const std::string program = options.kestroPath.empty() ? "kestro" : options.kestroPath;

  s.Start(RemovalTitle());
  const std::string searchingEntry = "Searching Kestro en el " + golded.ShownName() + "...";
  s.Box(6, FitBox(searchingEntry));

  std::vector<HookedEntry> entries;
  std::vector<std::string> notes;
  for (const HookedEntry& e : EntriesRunning(golded, program)) {
    if (e.inOwnBlock) {
      entries.push_back(e);
    } else {
      notes.push_back("The line \"EXTERNUTIL " + std::to_string(e.number) + "\" of " + golded.ShownName() + " runs " +
                      PathShown(program) + " but kestro-install did not write it that way: it stays.");
    }
  }
  if (entries.empty()) {
    s.Box(6, FitBox(searchingEntry + "  Not found"));
    s.Box(16, "Nothing to remove: " + std::string(NothingChanged));
    // Put in front, so that the result comes before the notes on lines that stay.
    notes.insert(notes.begin(), "Kestro was not hooked: no block of " + golded.ShownName() + " written by kestro-install calls the file " +
                                    PathShown(program) + ". Nothing was removed.");
    s.End(RemovalTitle(), notes);
    return 0;
  }

  std::vector<size_t> goldedComments, keyComments;
  std::string numbers;
  for (const HookedEntry& e : entries) {
    goldedComments.push_back(e.line - 2);
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(e.number);
    notes.push_back("Removed from " + golded.ShownName() + ": \"EXTERNUTIL " + std::to_string(e.number) + "\", " +
                    std::string(HookWhat(e.kind)) + ", and its comment lines.");
  }
  s.Box(6, FitBox(searchingEntry + "  Found: EXTERNUTIL " + numbers));

  const std::string searchingKey = "Searching its keys en el " + keys.ShownName() + "...";
  s.Box(11, FitBox(searchingKey));
  std::vector<std::string> foundKeys;
  std::string key;
  // Starts at 2 because the test looks at the two lines above a binding.
  for (size_t i = 2; i < keys.lines.size(); ++i) {
    for (const HookedEntry& e : entries) {
      // Only the binding under its own comment lines: a key the user bound to the same
      // number elsewhere is the user's.
      if (!LineRunsUtil(keys.Text(i), e.number, key) || keys.Text(i - 1) != ";" || keys.Text(i - 2) != KeyComment(e.kind, key))
        continue;
      keyComments.push_back(i - 2);
      foundKeys.push_back(key);
      notes.push_back("Removed from " + keys.ShownName() + ": the key " + KeyShown(key) + " that ran it, and its comment lines.");
      // One line is recorded once, even if another entry would match it too.
      break;
    }
  }
  if (keyComments.empty()) notes.push_back("No key of " + keys.ShownName() + " written by kestro-install ran it: that file was not changed.");
  std::string found;
  for (const std::string& k : foundKeys)
    found += (found.empty() ? "" : ", ") + (foundKeys.size() == 1 ? KeyShown(k) : KeyDisplayName(k));
  s.Box(11, FitBox(searchingKey + "  " + (found.empty() ? "Not found" : "Found: " + found)));

  const std::string updating = keyComments.empty() ? Updating(&golded, nullptr) : Updating(&golded, &keys);
  s.Box(16, FitBox(updating));
  IoFailure failure;
  // The bindings go first: a key left without its entry would run nothing at all.
  if (!keyComments.empty()) {
    const std::vector<ByteRange> cuts = WrittenBlocks(keys, keyComments);
    const std::string header = std::string(MadeKeysHeader) + std::string(keys.LineEnd());
    std::string kept = keys.bytes;
    // Erases from the back, so the offsets of the cuts before stay valid. With cuts [10, 20) and
    // [50, 70), going forward would shift the second by ten bytes. This relies on the cuts being
    // in ascending order and apart.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) kept.erase(it->begin, it->end - it->begin);
    // The second comparison accepts the header without its line end.
    if (kept == header || kept == MadeKeysHeader) {
      // The file kestro-install made, with nothing else in it: GoldED+ is as before without it.
      if (int e = m.Files().Erase(keys.hostPath)) return IoErrorReport(s, {e, FileOp::Erase, keys.hostPath});
      notes.push_back("Deleted " + PathShown(keys.hostPath) + ": kestro-install had made it, and nothing else was in it.");
    } else if (!ReplaceFile(m.Files(), keys, kept, failure)) {
      return IoErrorReport(s, failure);
    }
  }
  // golded.cfg comes last for another reason too: if this write fails, its entries are still there
  // and a second --remove finds them. Without entries the run would end before it looked at the
  // keys.
  if (!RewriteWithout(m.Files(), golded, WrittenBlocks(golded, goldedComments), failure)) return IoErrorReport(s, failure);
  s.Box(16, FitBox(updating + "  OK"));
  s.End(RemovalTitle(), notes);
  return 0;
}

}  // namespace kestro
