#include "driver/driver.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>

#include "browser/browser.h"
#include "platform/fatal.h"
#include "platform/keys.h"
#include "platform/message_reader.h"
#include "browser/run.h"
#include "timer/marquee.h"
#include "driver/switches.h"
#include "lines/scanning.h"
#include "lines/upper_case.h"
#include "browser/keyboard.h"
#include "screen/primitives.h"
#include "screen/title_frame.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr size_t MessageLineLength = 255;
constexpr uint8_t PlainAttr = 0x07;
constexpr uint8_t ReadingBoxAttr = 0x1F;
constexpr uint8_t NoTagsBoxAttr = 0x4F;
constexpr uint8_t HiddenCursor = 0;
constexpr uint8_t UnderlineCursor = 1;

// The usage text, in code page 437.
constexpr std::string_view UsageLines[] = {
    "",
    "",
    "",
    "\xFE Kestro v2.2 \xFE",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
    "",
    " Use:  Kestro.EXE  <output>  <source>  [<parameters>]",
    "",
    " Parameters:    /S    /SORT",
    "                /ST   /SORT_TAG",
    "                /SO   /SORT_ORIGIN",
    "                /DM   /DEDUPE_MEM",
    "                /DD   /DEDUPE_DISK",
    "                /NS   /NO_SOUND",
    "                /DS   /DELETE_SOURCE",
    "                /OT   /ONLY_TAG",
    "                /OO   /ONLY_ORIGIN",
    "                /IT:  /INITAG:\"<\xFA\xFA\xFA>\"",
    "                /IO:  /INIORI:\"<\xFA\xFA\xFA>\"",
    "                /F:   /FILE:\"<\xFA\xFA\xFA>\"",
    "                /C:   /CONFIG:\"<\xFA\xFA\xFA>\"",
    "                /SS:  /SCREENSAVER:<\xFA\xFA\xFA>",
    "",
    " ( See Kestro.DOC for further information )",
    "",
};

void PrintUsage(Machine& m) {
  std::string text;
  for (std::string_view line : UsageLines) {
    text.append(line);
    text.append("\r\n");
  }
  WriteText(m, text);
}

void StartValues(Run& run) {
  run.settings = Settings{};
  run.output = OutputFiles{};
  FreeLines(run.lines);
  run.lines.taglinePrefixes = {"... "};
  run.lines.originPrefixes = {" * ORIGIN:"};
  ClearUndo(run.undo);
  run.tick = TickBlock{};
  BuildMarquee(run.tick);
  run.view = BrowserView{};
  run.view.bottomIndex = 0;
  run.sourceFileName.clear();
  run.configError = false;
}

// A framed box of three lines written at the cursor, its rectangle then coloured
// directly, one cell wider than the frame on each side. Columns and rows are 1-based.
void DrawBox(Machine& m, int column, std::string_view inner, uint8_t attribute) {
  const std::string bar(inner.size(), '\xC4');
  const std::string_view middles[3] = {bar, inner, bar};
  const char ends[3][2] = {{'\xDA', '\xBF'}, {'\xB3', '\xB3'}, {'\xC0', '\xD9'}};
  for (int i = 0; i < 3; ++i) {
    std::string line(1, ends[i][0]);
    line.append(middles[i]);
    line.push_back(ends[i][1]);
    MoveCursor(m, column, 11 + i);
    WriteText(m, line);
  }
  const int last = column + static_cast<int>(inner.size()) + 2;  // the cell right of the frame
  for (int row = 11; row <= 13; ++row) SetAttributes(m, row - 1, column - 2, last - 1, attribute);
}

void ShowReadingBox(Machine& m) {
  SetTextMode(m);
  FillScreen(m, PlainAttr, ' ');
  DrawBox(m, 27, "  Reading source file...  ", ReadingBoxAttr);
  SetCursorShape(m, HiddenCursor);
  // The box is up for as long as the scan takes; let the terminal show it.
  WaitRetrace(m);
}

void ShowNoTagsBox(Run& run) {
  Machine& m = run.machine;
  WaitRetrace(m);
  FillScreen(m, PlainAttr, ' ');
  SetCursorShape(m, HiddenCursor);
  DrawBox(m, 22, "  No TAGs were found in this message  ", NoTagsBoxAttr);
  ReadKey(run);
  SetCursorShape(m, UnderlineCursor);
}

// How long a silent pipe is waited on before the keyboard is looked at again.
constexpr int KeyCheckMillis = 55;

// Esc or Ctrl-C among the keys pressed so far. Other keys go: while a message that may
// never end is read, only these two mean anything.
bool StopPressed(Machine& m) {
  uint8_t key = 0;
  while (m.PressedKeyQueued() && m.PollKey(key)) {
    if (key == 0) {  // an extended key: its scan code is no stop
      if (m.PressedKeyQueued()) m.PollKey(key);
      continue;
    }
    if (key == KeyEsc || key == KeyCtrlC) return true;
  }
  return false;
}

// False when the user stopped the reading.
bool ScanMessage(Run& run, MessageReader& reader) {
  // Most lines of a message cannot be collected, and their first byte tells.
  std::array<bool, 256> starts{};
  if (CollectedLineStarts(run.lines, run.settings, starts)) reader.OnlyLinesStartingWith(&starts);
  std::string_view line;
  for (;;) {
    const MessageReader::Got got = reader.Next(line, KeyCheckMillis);
    if (got == MessageReader::Got::Line) {
      ScanLine(run.lines, run.settings, line);
    } else if (got == MessageReader::Got::Pause) {
      if (StopPressed(run.machine)) {
        reader.Close();  // only read: nothing to lose
        return false;
      }
    } else {
      break;
    }
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, run.sourceFileName);
  CheckFile(reader.Close(), FileOp::Close, run.sourceFileName);
  return true;
}

void ClearAtEnd(Run& run) {
  FreeLines(run.lines);
  FreePrefixes(run.lines.taglinePrefixes);
  FreePrefixes(run.lines.originPrefixes);
  ClearUndo(run.undo);

  SetCursorShape(run.machine, UnderlineCursor);
  FillScreen(run.machine, PlainAttr, ' ');
  MoveCursor(run.machine, 1, 1);
}

int RunSequence(Run& run, const std::vector<std::string>& args) {
  Machine& m = run.machine;
  StartValues(run);
  if (args.size() < 2) {
    PrintUsage(m);
    return 0;
  }

  run.output.outputFiles.push_back(NewOutputFileEntry(args[0]));
  run.output.Select(1);

  for (size_t i = 2; i < args.size(); ++i) {
    std::string s = args[i];
    UpperCase437(s);
    if (!HandleSwitch(run, s, args[i])) return 0;
  }

  run.sourceFileName = args[1];
  MessageReader source(m.files, MessageLineLength);
  if (source.Open(run.sourceFileName) != 0) {
    ReportAndWait(run, {"", "", "ERROR:    File not found " + run.sourceFileName, "", "<press any key to finish>", ""});
    return 0;
  }
  if (!CheckOutputFile(m.files, run.output.outputPath())) {
    ReportAndWait(run, {"", "", "ERROR in path: " + run.output.outputFileName(), "", "<press any key to finish>", ""});
    return 0;
  }

  ShowReadingBox(m);
  if (!ScanMessage(run, source)) {
    ClearAtEnd(run);
    return 0;
  }
  if (!run.lines.lineList.empty()) BuildList(run.lines, run.settings);

  if (run.lines.lineList.count() > 1) {
    InstallTickHandler(run);
    Browse(run);
    RestoreTickHandler(run);
  } else {
    ShowNoTagsBox(run);
  }

  if (run.settings.deleteSource) CheckFile(m.files.Erase(run.sourceFileName), FileOp::Erase, run.sourceFileName);

  ClearAtEnd(run);
  return 0;
}

int FatalEnd(Run& run, int code, const std::string& place) {
  if (run.tick.installed) RestoreTickHandler(run);
  run.machine.RestoreTerminal();
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at ", code);
  run.machine.WriteStdout(line);
  run.machine.WriteStdout(place);
  run.machine.WriteStdout("\r\n");
  return code;
}

}  // namespace

int RunKestro(Run& run, const std::vector<std::string>& args) {
  try {
    const int code = RunSequence(run, args);
    run.machine.RestoreTerminal();
    return code;
  } catch (const FatalError& e) {
    return FatalEnd(run, e.code, e.place);
  } catch (const std::bad_alloc&) {
    return FatalEnd(run, OutOfMemoryError, "memory allocation");
  }
}

int RunKestro(Machine& machine, const std::vector<std::string>& args) {
  try {
    Run run(machine);
    return RunKestro(run, args);
  } catch (const std::bad_alloc&) {
    machine.RestoreTerminal();
    machine.WriteStdout("Runtime error 203 at memory allocation\r\n");
    return OutOfMemoryError;
  }
}

}  // namespace kestro
