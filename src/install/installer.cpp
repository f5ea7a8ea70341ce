// The installer's main flow, its screens and its reports.
#include "install/installer.h"

#include <algorithm>
#include <string>

#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr uint8_t Horizontal = 0xC4, Vertical = 0xB3, TopLeft = 0xDA, TopRight = 0xBF,
                  BottomLeft = 0xC0, BottomRight = 0xD9;
constexpr uint8_t ClearedAttr = 0x07;

constexpr std::string_view Title = "Installation of Kestro v2.2";
constexpr std::string_view SearchingUtil = "Searching first ExternUtil free...";
constexpr std::string_view SearchingKey = "Searching first Key free...";
constexpr std::string_view Updating = "Actualizating GOLDED.CFG and GOLDKEYS.CFG...";
constexpr std::string_view PressAnyKey = "Press any key to continue...";

constexpr int NotesTop = 7;
constexpr int NotesLeft = 4;
constexpr int NotesInner = 68;  // between the frames of the 72-character lines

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
std::string FramedReport(std::string_view topRule, std::string_view message, std::string_view bottomRule) {
  std::string text = "\r\n\r\n";
  text.append(topRule).append("\r\n\r\n");
  text.append(message).append("\r\n\r\n");
  text.append(bottomRule).append("\r\n\r\n\r\n");
  return text;
}

void DirectoryErrorReport(Machine& m) {
  WriteText(m, FramedReport("  " + Rule(3) + " ERROR " + Rule(42),
                            "    You must run INSTALL.EXE from GoldED's directory", "  " + Rule(52)));
}

// Written over the progress screen at the console's cursor; the cursor is shown again.
void NoneFreeReport(Machine& m, std::string_view message, int ruleWidth) {
  const std::string header = "  " + Rule(3) + " ERROR NOT BEHOLDED ";
  WriteText(m, FramedReport(header + Rule(ruleWidth - static_cast<int>(header.size())), message,
                            "  " + Rule(ruleWidth - 2)));
  SetCursorShape(m, 1);
  m.Present();
}

const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::Open:
    case FileOp::Create: return "opening";
    case FileOp::Read: return "reading";
    case FileOp::Close: return "closing";
    default: return "writing";
  }
}

int IoErrorReport(Machine& m, const IoFailure& failure) {
  const int code = DosErrorNumber(failure.error, failure.op);
  WriteText(m, FramedReport("  " + Rule(3) + " ERROR " + Rule(42),
                            "    Input/output error " + std::to_string(code) + " " + Doing(failure.op) + " " +
                                failure.hostPath,
                            "  " + Rule(52)));
  SetCursorShape(m, 1);
  m.Present();
  return code;
}

// Closes the readers and appends the entry and its binding. GoldED's main file gets
// its lines on disk first, so a failure on the key file leaves at most an unbound entry.
bool Update(DosFiles& files, TextReader& goldkeys, TextReader& golded, std::string_view keysName,
            std::string_view goldedName, uint16_t utilNumber, std::string_view freeKey,
            std::string_view kestroPath, IoFailure& failure) {
  auto failed = [&failure](int e, FileOp op, const std::string& path) {
    if (e) failure = {e, op, path};
    return e != 0;
  };
  const std::string keysPath = goldkeys.hostPath(), goldedPath = golded.hostPath();
  if (failed(goldkeys.Close(), FileOp::Close, keysPath)) return false;
  if (failed(golded.Close(), FileOp::Close, goldedPath)) return false;

  TextWriter keysOut(files), goldedOut(files);
  if (failed(keysOut.OpenAppend(keysName), FileOp::Open, keysOut.hostPath())) return false;
  if (failed(goldedOut.OpenAppend(goldedName), FileOp::Open, goldedOut.hostPath())) return false;
  for (const std::string& line : UtilEntryLines(utilNumber, kestroPath))
    if (failed(goldedOut.WriteLine(line), FileOp::Write, goldedOut.hostPath())) return false;
  if (failed(goldedOut.Sync(), FileOp::Write, goldedOut.hostPath())) return false;
  for (const std::string& line : KeyBindingLines(freeKey, utilNumber))
    if (failed(keysOut.WriteLine(line), FileOp::Write, keysOut.hostPath())) return false;
  if (failed(keysOut.Sync(), FileOp::Write, keysOut.hostPath())) return false;
  if (failed(keysOut.Close(), FileOp::Close, keysOut.hostPath())) return false;
  return !failed(goldedOut.Close(), FileOp::Close, goldedOut.hostPath());
}

}  // namespace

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

std::vector<std::string> NotesLines(uint16_t utilNumber) {
  auto framed = [](std::string_view inner) { return FrameLine(Vertical, inner, Vertical); };
  const std::string empty = framed(std::string(NotesInner, ' '));
  const std::string top = FrameLine(TopLeft, Rule(1) + " NOTES " + Rule(60), TopRight);
  const std::string bottom = FrameLine(BottomLeft, Rule(NotesInner), BottomRight);
  std::string entry = "      \"EXTERNUTIL " + std::to_string(utilNumber) + "\" en el GOLDED.CFG";
  // Padded to the frame whatever the number's width, so the right frame stays in line.
  entry.resize(std::max<size_t>(entry.size(), NotesInner), ' ');

  return {
      top,
      empty,
      framed("  The file Kestro.EXE must be in this same directory. If else, you  "),
      framed("      shall modify the file GOLDED.CFG by writting the right path.  "),
      empty,
      framed("  You may also add all the parameters you want by editing the line  "),
      framed(entry),
      empty,
      bottom,
  };
}

void DrawNotesBox(Machine& m, uint16_t utilNumber) {
  const std::vector<std::string> lines = NotesLines(utilNumber);
  for (size_t k = 0; k < lines.size(); ++k)
    PutText(m, NotesTop + static_cast<int>(k), NotesLeft, lines[k], InstallTextAttr);
  for (int row = 8; row <= 15; ++row) Shade(m, row, 76, 77, InstallShadowAttr);
  Shade(m, 16, 6, 77, InstallShadowAttr);
  PutText(m, 24, 0, std::string(ScreenColumns, ' '), ClearedAttr);
  Shade(m, NotesTop, 8, 12, InstallNotesAttr);
}

int RunInstall(Machine& m, const std::string& kestroPath) {
  DosFiles& files = m.files;
  const std::string keysName(GoldkeysConfigName);
  TextReader goldkeys(files), golded(files);
  if (goldkeys.Open(keysName) != 0) {
    DirectoryErrorReport(m);
    return 0;
  }
  const std::string goldedName = GoldedConfigName(files);
  if (golded.Open(goldedName) != 0) {
    DirectoryErrorReport(m);
    return 0;
  }

  SetTextMode(m);
  SetCursorShape(m, 0);
  FillScreen(m, InstallTextAttr, InstallBackground);
  DrawMessageBox(m, 1, Title, InstallTitleAttr);

  IoFailure failure;
  DrawMessageBox(m, 6, SearchingUtil, InstallTextAttr);
  m.Present();
  uint16_t utilNumber = 1;
  switch (FindFreeUtilNumber(golded, goldedName, utilNumber, failure)) {
    case SearchResult::Failed: return IoErrorReport(m, failure);
    case SearchResult::NoneFree:
      NoneFreeReport(m, "    No free ExternUtil number was found !!!", 54);
      return 0;
    case SearchResult::Found: break;
  }
  DrawMessageBox(m, 6, std::string(SearchingUtil) + "  Found: " + std::to_string(utilNumber), InstallTextAttr);

  DrawMessageBox(m, 11, SearchingKey, InstallTextAttr);
  m.Present();
  std::string freeKey;
  switch (FindFreeKey(goldkeys, keysName, freeKey, failure)) {
    case SearchResult::Failed: return IoErrorReport(m, failure);
    case SearchResult::NoneFree:
      NoneFreeReport(m, "    No free key was found !!!", 31);
      return 0;
    case SearchResult::Found: break;
  }
  DrawMessageBox(m, 11, std::string(SearchingKey) + " Found: " + KeyDisplayName(freeKey) + " (" + freeKey + ")",
                 InstallTextAttr);

  DrawMessageBox(m, 16, Updating, InstallTextAttr);
  m.Present();
  // Without a path from the caller, sh finds the installed program on PATH.
  const std::string program = kestroPath.empty() ? "kestro" : kestroPath;
  if (!Update(files, goldkeys, golded, keysName, goldedName, utilNumber, freeKey, program, failure))
    return IoErrorReport(m, failure);
  DrawMessageBox(m, 16, std::string(Updating) + "  OK", InstallTextAttr);

  DrawMessageBox(m, 21, PressAnyKey, InstallPressAttr);
  WaitAnyKey(m);

  FillScreen(m, InstallTextAttr, InstallBackground);
  DrawMessageBox(m, 1, Title, InstallTitleAttr);
  DrawNotesBox(m, utilNumber);
  MoveCursor(m, 1, 24);
  SetCursorShape(m, 1);
  m.Present();
  return 0;
}

}  // namespace kestro
