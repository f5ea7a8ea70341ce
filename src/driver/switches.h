// Switches on the command line and in configuration files.
#pragma once

#include <cstdint>
#include <string>
#include <initializer_list>
#include <string_view>

namespace kestro {

struct Run;

// S is already upper-cased. False when the switch was reported as an error (the run
// then ends). `asTyped` is the same argument before upper-casing: file names are opened
// and created under the name the user gave, since POSIX names have a case.
bool HandleSwitch(Run& run, const std::string& s, std::string_view asTyped);
bool HandleSwitch(Run& run, const std::string& s);
// Applies every switch line of the file; sets run.configError when it reported one.
// `asTyped` is the name that is opened and shown; `fileName` is the same upper-cased.
void ReadConfigFile(Run& run, const std::string& fileName, std::string_view asTyped);
void ReadConfigFile(Run& run, const std::string& fileName);

// The screen-saver delay for the text after /SS: or /SCREENSAVER:: decimal seconds,
// leading spaces allowed, anything else 0; past what 16 bits hold it stays at the top.
uint16_t ScreenSaverTicksFrom(std::string_view seconds);

// One line of a start-up report: Kestro's own text (CP437) with, within it, a file name
// as the user's locale spells it.
struct ReportLine {
  ReportLine(const char* own) : text(own) {}
  ReportLine(std::string_view own) : text(own) {}
  ReportLine(const std::string& own) : text(own) {}
  ReportLine(std::string_view before, std::string_view fileName, std::string_view after = {})
      : text(before), name(fileName), tail(after) {}
  std::string_view text, name, tail;
};

// The start-up error layout: each line ends with CR LF, then one key is waited for.
void ReportAndWait(Run& run, std::initializer_list<ReportLine> lines);

// The prompts that end a start-up error. "finsh" and "ket" are the program's own words,
// misspelt as its users have always read them.
constexpr std::string_view PressKeyToFinish = "<press any key to finish>";
constexpr std::string_view PressKeyToFinsh = "<press any key to finsh>";
constexpr std::string_view PressKetToFinish = "<press any ket to finish>";

}  // namespace kestro
