// kestro-install: hooks Kestro into GoldED's configuration in the current directory.
// It appends an EXTERNUTIL entry to golded.conf / golded.cfg and a key binding for it
// to goldkeys.cfg, and shows its progress and notes on the screen; --remove takes them
// out again.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "install/config_file.h"
#include "install/golded_setup.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace kestro {

// What the command line asks for.
enum class InstallAction { Install, Remove, Help, Version, BadArguments };
struct InstallArguments {
  InstallAction action = InstallAction::Install;
  std::string dir;  // --dir: GoldED+'s folder, or its configuration file
};
InstallArguments ParseInstallArguments(const std::vector<std::string_view>& args);  // without the program name
std::string InstallUsage();
std::string InstallVersionLine();  // "kestro-install 2.2" and a line end

struct InstallOptions {
  std::string kestroPath;  // the absolute path of the installed `kestro`, which the entries name
  std::string dir;         // as --dir gave it; empty: GoldED+'s own search
  HostEnvironment env;
};

// The whole run. On a machine that cannot show a full screen (no terminal) it draws
// nothing and waits for no key; either way it ends by printing what it did as plain
// lines. Returns the exit code.
int RunInstall(Machine& m, const InstallOptions& options);
// Takes out the lines an install wrote for this kestroPath.
int RunRemove(Machine& m, const InstallOptions& options);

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
// The notes box: the paragraphs wrapped between its frames, 72 characters a line, an
// empty line after each (`spaced`) or after the last only.
std::vector<std::string> NotesLines(const std::vector<std::string>& paragraphs, bool spaced = true);
void DrawNotesBox(Machine& m, const std::vector<std::string>& lines);

// --- the two searches ---------------------------------------------------------------

// Leading blanks and tabs removed, then upper-cased.
void NormalizeConfigLine(std::string& line);


// The EXTERNUTIL number a line of GoldED's main configuration gives, read as GoldED+
// reads it (blanks and tabs anywhere between the words, the number as atoi reads it);
// 0 when the line is no entry. Values above 65535 give UnusableUtilNumber.
constexpr uint32_t UnusableUtilNumber = 0x10000;
uint32_t UsedUtilNumber(std::string_view line);
// GoldED+ has keys for ExternUtil01 to ExternUtil24 only.
constexpr uint16_t LastBindableUtil = 24;

// The number a goldkeys.cfg line binds a key to (ExternUtil01 to ExternUtil24); 0 for none.
uint32_t BoundUtilNumber(std::string_view line);
// The `count` smallest numbers from 1 to LastBindableUtil that are not `used`; fewer
// when fewer are free.
std::vector<uint16_t> FreeUtilNumbers(const std::set<uint32_t>& used, size_t count);

// The command line of an EXTERNUTIL entry (its options and a comment left out); false
// when the line is no entry. `options` gets the options ("-KeepCtrl"...) as written.
bool UtilEntryCommand(std::string_view line, std::string& command, std::string* options = nullptr);

// The three things kestro-install binds, each in a commented block of its own.
enum class HookKind { Message, TaglineFile, Area };
constexpr HookKind AllHooks[] = {HookKind::Message, HookKind::TaglineFile, HookKind::Area};
// Which one an entry's command is (by its switches).
HookKind KindOfCommand(std::string_view command);
std::string_view GoldedComment(HookKind kind);
std::string KeyComment(HookKind kind, std::string_view key);

// What an entry says besides its number and program.
struct EntryOptions {
  std::string output;   // the tagline file (as the shell reads it) or "@path"
  std::string charset;  // for /CS:, empty for none
  char taglineChar = '.';
};
// The output of the entries: GoldED+'s tagline file, or GoldED+'s folder (Kestro then
// saves to KESTRO.TXT there).
EntryOptions EntryOptionsFor(const GoldedSetup& setup);

// An EXTERNUTIL entry that runs a given program.
struct HookedEntry {
  size_t line = 0;
  uint32_t number = 0;
  HookKind kind = HookKind::Message;
  bool keepsControl = false;    // has -KeepCtrl
  bool inOwnBlock = false;      // stands under the comment lines kestro-install wrote
};
std::vector<HookedEntry> EntriesRunning(const ConfigFile& golded, std::string_view program);

// Does a goldkeys.cfg line bind a key to ExternUtil<number>? `key` gets the key, upper-cased.
bool LineRunsUtil(std::string_view line, uint32_t number, std::string& key);

// The character set XLATLOCALSET names, when Kestro knows it; empty otherwise.
std::string KnownCharset(std::string_view localSet);
// The four lines of one entry's block in GoldED's main configuration.
std::vector<std::string> UtilEntryLines(HookKind kind, uint16_t utilNumber, std::string_view kestroPath,
                                        const EntryOptions& options);

// Does a normalised line bind the candidate key ("@F1", "#F3", "^F9", "F2"...)?
bool LineBindsKey(std::string_view normalizedLine, std::string_view key);
// The candidate after `key`; empty after the plain F9.
std::string NextKeyCandidate(std::string_view key);

std::string KeyDisplayName(std::string_view key);  // "@F1" -> "ALT-F1"
std::string TwoDigits(unsigned number);             // 7 -> "07", 123 -> "123"
// The four lines of one binding's block in goldkeys.cfg.
std::vector<std::string> KeyBindingLines(HookKind kind, std::string_view freeKey, uint16_t utilNumber);
// The `count` first candidates that no line binds; fewer when fewer are free.
std::vector<std::string> FreeKeys(const ConfigFile& goldkeys, size_t count);

// The bytes of blocks kestro-install wrote, each from its comment line (the entry two
// lines below it): the empty line above each goes too, and where the first block was
// written after a last line without a line end, the end it gave that line.
std::vector<ByteRange> WrittenBlocks(const ConfigFile& file, const std::vector<size_t>& commentLines);
// The blocks inserted at the end of the file, before a final Ctrl-Z: each an empty line
// and its lines, in the file's own line ends.
std::string WithBlocks(const ConfigFile& file, const std::vector<std::vector<std::string>>& blocks,
                       std::string_view lineEnd);

// The first line of a goldkeys.cfg that kestro-install made itself.
constexpr std::string_view MadeKeysHeader = "; goldkeys.cfg made by kestro-install: GoldED+ reads its keys here.";

// GoldED+ looks for its system's own name first (golded.conf on POSIX, gedw32.cfg on
// Windows), then golded.cfg.
constexpr std::string_view GoldkeysConfigName = "goldkeys.cfg";

}  // namespace kestro
