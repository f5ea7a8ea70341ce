// kestro-install: hooks Kestro into GoldED's configuration in the current directory.
// It appends an EXTERNUTIL entry to golded.conf / golded.cfg and a key binding for it
// to goldkeys.cfg, and shows its progress and notes on the screen; --remove takes them
// out again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "install/config_file.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace kestro {

// What the command line asks for.
enum class InstallAction { Install, Remove, Help, Version, BadArguments };
InstallAction ParseInstallArguments(const std::vector<std::string_view>& args);  // without the program name
std::string InstallUsage();
std::string InstallVersionLine();  // "kestro-install 2.2" and a line end

// The whole run. kestroPath is the absolute path of the installed `kestro` program,
// which the EXTERNUTIL entry names. Returns the exit code.
int RunInstall(Machine& m, const std::string& kestroPath);
// Takes out the lines an install wrote for this kestroPath.
int RunRemove(Machine& m, const std::string& kestroPath);

// --- screens ------------------------------------------------------------------------

constexpr uint8_t InstallTextAttr = 0x1F;   // white on blue
constexpr uint8_t InstallTitleAttr = 0x1E;  // yellow on blue
constexpr uint8_t InstallPressAttr = 0x9B;  // light cyan on blue, blinking
constexpr uint8_t InstallShadowAttr = 0x17;
constexpr uint8_t InstallNotesAttr = 0x1A;  // the word NOTES in the top frame
constexpr uint8_t InstallBackground = 0xB1;  // the medium shade

// A framed one-line message with a shadow, centred, its frame on rows row to row + 2
// (row 0 to 21).
void DrawMessageBox(Machine& m, int row, std::string_view text, uint8_t attribute);
// Waits for one key stroke (both bytes of an extended key) and discards it.
void WaitAnyKey(Machine& m);
// The notes box: the paragraphs wrapped between its frames, 72 characters a line.
std::vector<std::string> NotesLines(const std::vector<std::string>& paragraphs);
void DrawNotesBox(Machine& m, const std::vector<std::string>& lines);

// --- the two searches ---------------------------------------------------------------

enum class SearchResult { Found, NoneFree };

// Leading blanks and tabs removed, then upper-cased.
void NormalizeConfigLine(std::string& line);

// One pass over the file: `mark` sees each line normalised and sets taken[i] for each
// candidate i that line takes. Returns the first candidate left, or `count` for none.
size_t FirstUntaken(const ConfigFile& file, size_t count,
                    const std::function<void(std::string_view, std::vector<bool>&)>& mark);

// The EXTERNUTIL number a line of GoldED's main configuration gives, read as GoldED+
// reads it (blanks and tabs anywhere between the words, the number as atoi reads it);
// 0 when the line is no entry. Values above 65535 give UnusableUtilNumber.
constexpr uint32_t UnusableUtilNumber = 0x10000;
uint32_t UsedUtilNumber(std::string_view line);
// GoldED+ has keys for ExternUtil01 to ExternUtil24 only.
constexpr uint16_t LastBindableUtil = 24;

// The smallest number from 1 to LastBindableUtil that no line uses; one pass.
SearchResult FindFreeUtilNumber(const ConfigFile& golded, uint16_t& utilNumber);

// The command line of an EXTERNUTIL entry (its options and a comment left out); false
// when the line is no entry.
bool UtilEntryCommand(std::string_view line, std::string& command);
// The first word of a command as sh reads it, quotes and backslashes taken off.
std::string FirstShellWord(std::string_view command);

// An EXTERNUTIL entry that runs a given program.
struct HookedEntry {
  size_t line = 0;
  uint32_t number = 0;
};
std::vector<HookedEntry> EntriesRunning(const ConfigFile& golded, std::string_view program);

// Does a goldkeys.cfg line bind a key to ExternUtil<number>? `key` gets the key, upper-cased.
bool LineRunsUtil(std::string_view line, uint32_t number, std::string& key);

// The character set XLATLOCALSET names (the last such line counts) as it is spelt there;
// empty without one, or when Kestro does not know that set.
std::string LocalCharset(const ConfigFile& golded);
// The four lines appended to GoldED's main configuration; with a character set the
// entry names it to Kestro with /CS:.
std::vector<std::string> UtilEntryLines(uint16_t utilNumber, std::string_view kestroPath,
                                        std::string_view charset = {});
// The path as one word for sh.
std::string ShellWord(std::string_view path);

// Does a normalised line bind the candidate key ("@F1", "#F3", "^F9", "F2"...)?
bool LineBindsKey(std::string_view normalizedLine, std::string_view key);
// The candidate after `key`; empty after the plain F9.
std::string NextKeyCandidate(std::string_view key);
// The first candidate (Alt, Shift, Ctrl, plain; F1 to F9) that no line binds; one pass.
SearchResult FindFreeKey(const ConfigFile& goldkeys, std::string& freeKey);

std::string KeyDisplayName(std::string_view key);  // "@F1" -> "ALT-F1"
std::string TwoDigits(unsigned number);             // 7 -> "07", 123 -> "123"
// The four lines appended to goldkeys.cfg.
std::vector<std::string> KeyBindingLines(std::string_view freeKey, uint16_t utilNumber);

// The bytes --remove takes out for the entry or binding on `line`: the line, and the
// lines written with it when they still stand right above it.
ByteRange WrittenBlock(const ConfigFile& file, size_t line, std::string_view comment);

// GoldED+ looks for its system's own name first (golded.conf on POSIX, gedw32.cfg on
// Windows), then golded.cfg.
std::string GoldedConfigName(const DosFiles& files);
constexpr std::string_view GoldkeysConfigName = "goldkeys.cfg";

}  // namespace kestro
