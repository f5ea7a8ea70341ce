#include "driver/driver.h"

#include <array>
#include <memory>
#include <optional>
#include <cstdio>
#include <new>
#include <string>

#include "bases/message_base.h"
#include "browser/browser.h"
#include "browser/edit_commands.h"
#include "platform/error_reason.h"
#include "platform/fatal.h"
#include "platform/host_files.h"
#include "platform/keys.h"
#include "platform/message_reader.h"
#include "browser/run.h"
#include "timer/marquee.h"
#include "driver/area_scan.h"
#include "driver/start_boxes.h"
#include "driver/switches.h"
#include "driver/command_line_help.h"
#include "lines/scanning.h"
#include "lines/same_line.h"
#include "platform/version.h"
#include "browser/keyboard.h"
#include "screen/frame.h"
#include "screen/key_hints.h"
#include "screen/layout.h"
#include "screen/primitives.h"
#include "screen/title_frame.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr size_t MessageLineLength = 255;
constexpr uint8_t ReadingBoxAttr = 0x1F;
constexpr uint8_t NoTagsBoxAttr = 0x4F;
constexpr uint8_t NoTagsKeyAttr = 0x4E;  // yellow on red
constexpr uint8_t HiddenCursor = 0;
constexpr uint8_t UnderlineCursor = 1;

// The usage text after its title, in code page 437.
constexpr std::string_view UsageLines[] = {
    "",
    " Use:  kestro  <output>  <source>  [<parameters>]",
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

constexpr int StartupErrorExit = 1;
constexpr int UsageErrorExit = 2;

std::string UsageText() {
  // The title between square bullets, underlined as long as it is.
  const std::string title = " " + std::string(ProgramTitle) + " ";
  std::string text = "\r\n\r\n\r\n";
  text += static_cast<char>(glyph::SquareBullet) + title + static_cast<char>(glyph::SquareBullet) + "\r\n";
  text += RepeatChar(static_cast<int>(title.size()) + 2, glyph::Horizontal) + "\r\n";
  for (std::string_view line : UsageLines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// /? keeps the old usage screen; --help and -h tell what every switch and key does.
bool IsUsage(const std::string& arg) { return arg == "/?"; }
bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool IsVersion(const std::string& arg) { return arg == "--version" || arg == "-V"; }

constexpr std::string_view ReadingText = "  Reading source file...  ";

// The box is drawn before the message is read, and shown only if the reading takes
// long (see LongSteps): a message read within a frame goes straight to the browser.
void DrawReadingBox(Machine& m) {
  SetTextMode(m);
  FillScreen(m, PlainAttr, ' ');
  DrawBox(m, 26, ReadingText, ReadingBoxAttr);
  SetCursorShape(m, HiddenCursor);
}

void ShowNoTagsBox(Run& run) {
  Machine& m = run.machine;
  const auto draw = [&run, &m] {
    FillScreen(m, PlainAttr, ' ');
    constexpr KeyHint keys[] = {{"Any key", "Close"}};
    const int column = run.area.on ? 22 : 21;
    const int top = DrawBox(m, column, run.area.on ? "  No TAGs were found in this area  "
                                                    : "  No TAGs were found in this message  ",
                            NoTagsBoxAttr);
    PutFrameKeys(m, top + 2, column + 2, keys, NoTagsBoxAttr, NoTagsKeyAttr);
  };
  WaitRetrace(m);
  SetCursorShape(m, HiddenCursor);
  draw();
  const ScreenLayers::Layer layer = run.layers.Push(m, draw);
  ReadKey(run);
  SetCursorShape(m, UnderlineCursor);
}

// How long a silent pipe is waited on before the keyboard is looked at again.
constexpr int KeyCheckMillis = 55;

// The steps of the start-up that can take long: the reading, and the sort of millions of
// lines. Once they have taken longer than a frame the reading box shows, then a sort's
// progress in it, and Esc or Ctrl-C ends the run; before that keys typed ahead are left
// for the browser.
class LongSteps {
 public:
  explicit LongSteps(Machine& m) : m_(m), start_(m.ElapsedNanos()) {}

  // False when the user asks to stop. `percent` is the step's progress, or -1 while
  // reading.
  bool Going(int percent) {
    if (!shown_ && m_.ElapsedNanos() - start_ < FrameNanos) return true;
    if (!shown_ || percent != percent_) {
      shown_ = true;
      percent_ = percent;
      if (percent >= 0) {
        std::string text = "  Sorting lines...  " + std::to_string(percent) + "%";
        text.resize(ReadingText.size(), ' ');
        DrawBox(m_, 26, text, ReadingBoxAttr);
      }
      m_.Present();
    }
    // With the input gone nobody can stop it, and the message ends by itself.
    return m_.InputEnded() || !StopPressed(m_);
  }

 private:
  static constexpr int64_t FrameNanos = 1'000'000'000 / 60;
  Machine& m_;
  const int64_t start_;
  bool shown_ = false;
  int percent_ = -1;
};

// One pass over the message; without /CS: each line is read in the set its own bytes
// give (ScanSetOf). False when the user stopped the reading.
bool ScanMessage(Run& run, MessageReader& reader, LongSteps& steps) {
  reader.PauseAfterEveryBlock();
  // Most lines of a message cannot be collected, and their first byte tells.
  std::array<bool, 256> starts{};
  std::vector<std::array<bool, 256>> next;
  if (CollectedLineStarts(run.lines, run.settings, starts, &next))
    reader.OnlyLinesStartingWith(&starts, &next, CollectedLineAnchors(run.lines, run.settings));
  std::string_view line;
  for (;;) {
    const MessageReader::Got got = reader.Next(line, KeyCheckMillis);
    if (got == MessageReader::Got::Line) {
      ScanLineAhead(run.lines, run.settings, line);
    } else if (got == MessageReader::Got::Pause) {
      if (reader.endless() ? StopPressed(run.machine) : !steps.Going(-1)) {
        reader.Close();  // only read: nothing to lose
        return false;
      }
    } else {
      break;
    }
  }
  LookUpLinesAhead(run.lines, run.settings);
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
  MoveCursor(run.machine, {0, 0});
}

// Every output file must take what saving will do to it: a read-only file, or a folder
// where the temporary file of the disk check cannot be made, is reported now rather than
// ending the session at the first save.
bool SavingNeedsMet(Run& run) {
  for (const OutputFileEntry& entry : run.output.outputFiles) {
    switch (CheckSavingNeeds(run.machine.Files(), entry.FullName(), run.settings.dedupeDisk)) {
      case SavingNeed::Met: break;
      case SavingNeed::NotWritable:
        ReportAndWait(run, {"", "", {"ERROR: Can't write to: ", entry.FullName()}, "", PressKeyToFinish, ""});
        return false;
      case SavingNeed::NoTemporaryFile:
        ReportAndWait(run, {"", "", {"ERROR: Can't create a temporary file beside: ", entry.FullName()}, "",
                            PressKeyToFinish, ""});
        return false;
    }
  }
  return true;
}

// kestro --edit FILE [switches]: the tagline file itself in the list, written back when
// the user saves.
int RunEditSequence(Run& run, const std::vector<std::string>& args) {
  Machine& m = run.machine;
  if (args.size() < 2) {
    m.WriteStderr(UsageText());
    return UsageErrorExit;
  }
  if (!CheckFullScreen(m, "kestro")) return StartupErrorExit;

  run.output.outputFiles.push_back(NewOutputFileEntry(args[1]));
  run.output.SelectIndex(0);
  const std::string path = run.output.outputPath();
  for (size_t i = 2; i < args.size(); ++i) {
    std::string s = args[i];
    UpperCaseIn(s, m.localeCharset());
    if (!HandleSwitch(run, s, args[i])) return StartupErrorExit;
  }
  // Only a plain file can be read whole and written back: a pipe or a device never ends.
  host::FileId there;
  const std::string hostPath = m.Files().Resolve(path);
  if (host::IdentityAt(hostPath, true, there) == 0 && !there.regular) {
    ReportAndWait(run, {"", "", {"ERROR: Not a plain file: ", run.output.outputFileName()}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (const int err = CheckOutputFile(m.Files(), path); err != 0) {
    ReportAndWait(run, {"", "", {"ERROR in path: ", run.output.outputFileName(), ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (CheckSavingNeeds(m.Files(), path, true) != SavingNeed::Met) {
    ReportAndWait(run, {"", "", {"ERROR: Can't write to: ", run.output.outputFileName()}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  for (size_t i = 1; i < run.output.outputFiles.size(); ++i) {
    const OutputFileEntry& entry = run.output.outputFiles[i];
    if (CheckSavingNeeds(m.Files(), entry.FullName(), false) != SavingNeed::Met) {
      ReportAndWait(run, {"", "", {"ERROR: Can't write to: ", entry.FullName()}, "", PressKeyToFinish, ""});
      return StartupErrorExit;
    }
  }

  run.edit = std::make_unique<EditSession>();
  run.edit->path = path;
  DrawReadingBox(m);
  WaitRetrace(m);
  int err = 0;
  if (!OpenTaglineFile(run, err)) {
    ReportAndWait(run, {"", "", {"ERROR: Can't read: ", run.output.outputFileName(), ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  InstallTickHandler(run);
  Browse(run);
  RestoreTickHandler(run);
  ClearAtEnd(run);
  return 0;
}

// The built list browsed, or the "No TAGs" box.
void BrowseScanned(Run& run) {
  if (run.lines.lineList.count() > 1) {
    InstallTickHandler(run);
    Browse(run);
    RestoreTickHandler(run);
  } else {
    ShowNoTagsBox(run);
  }
}

constexpr std::string_view AreaSwitch = "--area";

// The rest of a run over an echo area, once the switches are in. The area is only read:
// no message of it is ever deleted, whatever /DS says.
int AreaSequence(Run& run, BaseType type, const std::string& path) {
  Machine& m = run.machine;
  int err = 0;
  std::string failed;
  std::unique_ptr<MessageBase> base = OpenMessageBase(m.Files(), type, path, err, failed);
  if (!base) {
    ReportAndWait(run, {"", "", {"ERROR:    Area not found ", failed, ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (const int e = CheckOutputFile(m.Files(), run.output.outputPath()); e != 0) {
    ReportAndWait(run, {"", "", {"ERROR in path: ", run.output.outputFileName(), ReasonAfterName(e)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (!SavingNeedsMet(run)) return StartupErrorExit;

  PrepareArea(run);
  SetTextMode(m);
  FillScreen(m, PlainAttr, ' ');
  SetCursorShape(m, HiddenCursor);
  ScanArea(run, *base, path);
  base.reset();  // every file of the base is closed before the browsing
  LongSteps steps(m);
  const SortProgress sorting = [&](size_t done, size_t total) {
    return steps.Going(static_cast<int>(total ? done * 100 / total : 100));
  };
  if (!run.lines.lineList.empty() && !BuildList(run.lines, run.settings, sorting)) {
    ClearAtEnd(run);
    return 0;
  }
  BrowseScanned(run);
  ClearAtEnd(run);
  return 0;
}

int RunSequence(Run& run, const std::vector<std::string>& args) {
  Machine& m = run.machine;
  if (!args.empty() && args[0] == "--edit") return RunEditSequence(run, args);
  if (!args.empty() && IsUsage(args[0])) {
    m.WriteStdout(UsageText());
    return 0;
  }
  if (!args.empty() && IsHelp(args[0])) {
    m.WriteStdout(CommandLineHelp());
    return 0;
  }
  if (!args.empty() && IsVersion(args[0])) {
    m.WriteStdout("kestro " + std::string(KestroVersion) + "\r\n");
    return 0;
  }
  if (args.size() < 2) {
    m.WriteStderr(UsageText());
    return UsageErrorExit;
  }
  // Before any file is touched: without cursor addressing there is nothing to browse on.
  if (!CheckFullScreen(m, "kestro")) return StartupErrorExit;

  run.output.outputFiles.push_back(NewOutputFileEntry(args[0]));
  run.output.SelectIndex(0);

  // kestro OUTPUT --area TYPE PATH [switches]
  std::optional<BaseType> areaType;
  if (args[1] == AreaSwitch) {
    if (args.size() < 4) {
      m.WriteStderr(UsageText());
      return UsageErrorExit;
    }
    areaType = FindBaseType(args[2]);
    if (!areaType) {
      ReportAndWait(run, {"", "", {"ERROR:    Unknown area type: ", args[2], " (Kestro reads " + std::string(BaseTypesRead) + ")"},
                          "", PressKeyToFinish, ""});
      return StartupErrorExit;
    }
    run.area.on = true;
    // Over thousands of messages the same tagline comes again and again.
    run.settings.dedupeMem = true;
  }

  for (size_t i = areaType ? 4 : 2; i < args.size(); ++i) {
    std::string s = args[i];
    UpperCaseIn(s, m.localeCharset());
    if (!HandleSwitch(run, s, args[i])) return StartupErrorExit;
  }

  if (areaType) return AreaSequence(run, *areaType, args[3]);

  run.sourceFileName = args[1];
  // A UTF-8 line may take four bytes a character.
  MessageReader source(m.Files(), 4 * MessageLineLength);
  if (const int err = source.Open(run.sourceFileName); err != 0) {
    ReportAndWait(run, {"", "", {"ERROR:    File not found ", run.sourceFileName, ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (const int err = CheckOutputFile(m.Files(), run.output.outputPath()); err != 0) {
    ReportAndWait(run, {"", "", {"ERROR in path: ", run.output.outputFileName(), ReasonAfterName(err)}, "", PressKeyToFinish, ""});
    return StartupErrorExit;
  }
  if (!SavingNeedsMet(run)) return StartupErrorExit;
  // Found out now, not after the user's work: a message that /DS cannot delete.
  if (run.settings.deleteSource) {
    if (const int err = m.Files().CanErase(run.sourceFileName); err != 0) {
      ReportAndWait(run, {"", "", {"ERROR: Can't delete: ", run.sourceFileName, ReasonAfterName(err)}, "", PressKeyToFinish, ""});
      return StartupErrorExit;
    }
  }

  DrawReadingBox(m);
  // A pipe or a device may keep the reading going for long: it shows the box at once.
  if (source.endless()) WaitRetrace(m);
  LongSteps steps(m);
  const SortProgress sorting = [&](size_t done, size_t total) {
    return steps.Going(static_cast<int>(total ? done * 100 / total : 100));
  };
  if (!ScanMessage(run, source, steps) ||
      (!run.lines.lineList.empty() && !BuildList(run.lines, run.settings, sorting))) {
    ClearAtEnd(run);
    return 0;
  }
  BrowseScanned(run);
  if (run.settings.deleteSource) CheckFile(m.Files().Erase(run.sourceFileName), FileOp::Erase, run.sourceFileName);

  ClearAtEnd(run);
  return 0;
}

int FatalEnd(Run& run, int code, const std::string& place) {
  if (run.tick.installed) RestoreTickHandler(run);
  run.machine.RestoreTerminal();
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at ", code);
  run.machine.WriteStderr(line);
  run.machine.WriteStderrName(place);  // it names a file as the user spelt it
  run.machine.WriteStderr("\r\n");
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
    machine.WriteStderr("Runtime error 203 at memory allocation\r\n");
    return OutOfMemoryError;
  }
}

}  // namespace kestro
