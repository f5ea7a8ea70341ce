// kestro-install: hooks Kestro into GoldED's configuration in the current directory.
// It appends an EXTERNUTIL entry to golded.conf / golded.cfg and a key binding for it
// to goldkeys.cfg, and shows its progress and notes on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/machine.h"

namespace kestro {

// The whole run. kestroPath is the absolute path of the installed `kestro` program,
// which the EXTERNUTIL entry names. Returns the exit code.
int RunInstall(Machine& m, const std::string& kestroPath);

// --- screens ------------------------------------------------------------------------

constexpr uint8_t InstallTextAttr = 0x1F;   // white on blue
constexpr uint8_t InstallTitleAttr = 0x1E;  // yellow on blue
constexpr uint8_t InstallPressAttr = 0x9B;  // light cyan on blue, blinking
constexpr uint8_t InstallShadowAttr = 0x17;
constexpr uint8_t InstallNotesAttr = 0x1A;  // the word NOTES in the top frame
constexpr uint8_t InstallBackground = 0xB1; // shaded block

// A framed one-line message with a shadow, centred, its frame on rows row to row + 2
// (row 0 to 21).
void DrawMessageBox(Machine& m, int row, std::string_view text, uint8_t attribute);
// Waits for one key stroke (both bytes of an extended key) and discards it.
void WaitAnyKey(Machine& m);
// The nine lines of the notes box, 72 characters each.
std::vector<std::string> NotesLines(uint16_t utilNumber);
void DrawNotesBox(Machine& m, uint16_t utilNumber);

// --- the two searches ---------------------------------------------------------------

enum class SearchResult { Found, NoneFree, Failed };

// A failed file operation after the opening checks.
struct IoFailure {
  int error = 0;
  FileOp op = FileOp::Read;
  std::string hostPath;
};

// Leading blanks (20h only) removed, then upper-cased.
void NormalizeConfigLine(std::string& line);

// The EXTERNUTIL number a normalised line uses; 0 when it uses none. Values above
// 65535 give UnusableUtilNumber, which no candidate equals.
constexpr uint32_t UnusableUtilNumber = 0x10000;
uint32_t UsedUtilNumber(std::string_view normalizedLine);

// The smallest number from 1 up that no line of the file uses; `golded` is reopened
// by `name` for every pass.
SearchResult FindFreeUtilNumber(TextReader& golded, std::string_view name, uint16_t& utilNumber,
                                IoFailure& failure);

// The four lines appended to GoldED's main configuration.
std::vector<std::string> UtilEntryLines(uint16_t utilNumber, std::string_view kestroPath);
// The path as one word for sh.
std::string ShellWord(std::string_view path);

// Does a normalised line bind the candidate key ("@F1", "#F3", "^F9", "F2"...)?
bool LineBindsKey(std::string_view normalizedLine, std::string_view key);
// The candidate after `key`; empty after the plain F9.
std::string NextKeyCandidate(std::string_view key);
// The first candidate (Alt, Shift, Ctrl, plain; F1 to F9) that no line binds.
SearchResult FindFreeKey(TextReader& goldkeys, std::string_view name, std::string& freeKey,
                         IoFailure& failure);

std::string KeyDisplayName(std::string_view key);  // "@F1" -> "ALT-F1"
std::string TwoDigits(unsigned number);             // 7 -> "07", 123 -> "123"
// The four lines appended to goldkeys.cfg.
std::vector<std::string> KeyBindingLines(std::string_view freeKey, uint16_t utilNumber);

// GoldED+ looks for its system's own name first (golded.conf on POSIX, gedw32.cfg on
// Windows), then golded.cfg.
std::string GoldedConfigName(const DosFiles& files);
constexpr std::string_view GoldkeysConfigName = "goldkeys.cfg";

}  // namespace kestro
