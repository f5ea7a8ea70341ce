#include "driver/driver.h"

#include <cstdio>
#include <new>
#include <string>

#include "browser/browser.h"
#include "platform/fatal.h"
#include "browser/run.h"
#include "timer/marquee.h"
#include "driver/switches.h"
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
    "                /CS:  /CHARSET:<\xFA\xFA\xFA>",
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

// Without /CS: the message is UTF-8 when all of it is valid UTF-8 with at least one
// sequence of more bytes, otherwise CP437. The whole file answers it here.
Charset GuessCharset(Run& run) {
  TextReader reader(run.machine.files);
  CheckFile(reader.Open(run.sourceFileName), FileOp::Open, run.sourceFileName);
  Utf8Guess guess;
  std::string line, whole;
  while (guess.stillValid() && reader.ReadLine(line, 0, &whole)) {
    guess.FeedLine(whole);
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, run.sourceFileName);
  CheckFile(reader.Close(), FileOp::Close, run.sourceFileName);
  return guess.Utf8() ? Charset::Utf8 : Charset::Cp437;
}

void ScanWith(Run& run, TextReader& reader, Charset set) {
  run.settings.charset = set;
  std::string line;
  while (reader.ReadLine(line, 4 * MessageLineLength)) ScanLine(run.lines, run.settings, line);
}

// The scan in a set the message decides. Lines of ASCII read the same in both sets; from
// the first line that is not, the message is scanned as UTF-8 for as long as it stays
// valid UTF-8, which a CP437 message stops being within a few bytes. Should it stop later,
// the message is scanned anew as CP437.
void ScanGuessing(Run& run, TextReader& reader) {
  // A UTF-8 line may take four bytes a character.
  const size_t length = 4 * MessageLineLength;
  Utf8Guess guess;
  std::string line;
  bool guessing = true;
  bool rescan = false;
  run.settings.charset = Charset::Cp437;
  while (reader.ReadLine(line, length)) {
    if (guessing) {
      if (line.size() == length) {
        // This line may go on past what was read: the whole file answers.
        guessing = false;
        const Charset set = GuessCharset(run);
        if (set == Charset::Cp437 && run.settings.charset == Charset::Utf8) {
          rescan = true;
          break;
        }
        run.settings.charset = set;
      } else {
        guess.FeedLine(line);
        if (!guess.stillValid()) {
          guessing = false;
          if (run.settings.charset == Charset::Utf8) {
            rescan = true;
            break;
          }
        } else if (guess.multiByte()) {
          run.settings.charset = Charset::Utf8;
        }
      }
    }
    ScanLine(run.lines, run.settings, line);
  }
  if (!rescan) return;
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, run.sourceFileName);
  FreeLines(run.lines);
  TextReader again(run.machine.files);
  CheckFile(again.Open(run.sourceFileName), FileOp::Open, run.sourceFileName);
  ScanWith(run, again, Charset::Cp437);
  if (again.error()) FatalFile(again.error(), FileOp::Read, run.sourceFileName);
  CheckFile(again.Close(), FileOp::Close, run.sourceFileName);
}

void ScanMessage(Run& run, TextReader& reader) {
  if (run.settings.charsetNamed) {
    ScanWith(run, reader, run.settings.charset);
  } else {
    ScanGuessing(run, reader);
  }
  run.machine.keyCharset = run.settings.charset;
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, run.sourceFileName);
  CheckFile(reader.Close(), FileOp::Close, run.sourceFileName);
}

int RunSequence(Run& run, const std::vector<std::string>& args) {
  Machine& m = run.machine;
  StartValues(run);
  if (args.size() < 2) {
    PrintUsage(m);
    return 0;
  }

  run.output.outputFiles.push_back(NewOutputFileEntry(args[0], m.localeCharset));
  run.output.Select(1);

  for (size_t i = 2; i < args.size(); ++i) {
    std::string s = args[i];
    UpperCaseIn(s, m.localeCharset);
    if (!HandleSwitch(run, s, args[i])) return 0;
  }

  run.sourceFileName = args[1];
  TextReader source(m.files);
  if (source.Open(run.sourceFileName) != 0) {
    ReportAndWait(run, {"", "", {"ERROR:    File not found ", run.sourceFileName}, "", "<press any key to finish>", ""});
    return 0;
  }
  if (!CheckOutputFile(m.files, run.output.outputPath())) {
    ReportAndWait(run, {"", "", {"ERROR in path: ", run.output.outputFileName()}, "", "<press any key to finish>", ""});
    return 0;
  }

  ShowReadingBox(m);
  ScanMessage(run, source);
  if (!run.lines.lineList.empty()) BuildList(run.lines, run.settings);

  if (run.lines.lineList.count() > 1) {
    InstallTickHandler(run);
    Browse(run);
    RestoreTickHandler(run);
  } else {
    ShowNoTagsBox(run);
  }

  if (run.settings.deleteSource) CheckFile(m.files.Erase(run.sourceFileName), FileOp::Erase, run.sourceFileName);

  FreeLines(run.lines);
  FreePrefixes(run.lines.taglinePrefixes);
  FreePrefixes(run.lines.originPrefixes);
  ClearUndo(run.undo);

  SetCursorShape(m, UnderlineCursor);
  FillScreen(m, PlainAttr, ' ');
  MoveCursor(m, 1, 1);
  return 0;
}

int FatalEnd(Run& run, int code, const std::string& place) {
  if (run.tick.installed) RestoreTickHandler(run);
  run.machine.RestoreTerminal();
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at ", code);
  run.machine.WriteStdout(line);
  run.machine.WriteStdoutName(place);  // it names a file as the user spelt it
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
