/*
 * Joins a fixed table of lines and one closing sentence, which names the manual, into the long
 * help text. The table holds bare lines and the line ends are added while joining, so an entry
 * with its own would leave a gap. The driver writes the result to standard output and ends the run
 * before its full-screen check, so nothing here may depend on a screen. Switches and keys are
 * spelt out by hand: a change to either must be repeated in the table.
 */
#include "driver/command_line_help.h"

#include <string_view>

#include "platform/version.h"

namespace kestro {

namespace {

// Plain ASCII, so that it reads the same on every terminal and in a pipe.
constexpr std::string_view HelpLines[] = {
    "Usage: kestro OUTPUT MESSAGE [switch...]",
    "       kestro --edit FILE [switch...]",
    "       kestro OUTPUT --area TYPE PATH [switch...]",
    "Collects the taglines and origin lines of a FidoNet message for GoldED+ and",
    "saves the ones you choose to the tagline file OUTPUT (or to KESTRO.TXT in it).",
    "",
    "Switches (not case-sensitive; quote the ones with \"...\" on a shell):",
    "  /S    /SORT              sort the taglines and the origin lines",
    "  /ST   /SORT_TAG          sort the taglines",
    "  /SO   /SORT_ORIGIN       sort the origin lines",
    "  /DM   /DEDUPE_MEM        drop lines the same as one already collected",
    "  /DD   /DEDUPE_DISK       before saving, look for the same line in the file",
    "  /NS   /NO_SOUND          keep status messages silent",
    "  /DS   /DELETE_SOURCE     delete the message file at the end",
    "  /OT   /ONLY_TAG          collect taglines only",
    "  /OO   /ONLY_ORIGIN       collect origin lines only",
    "  /IT:\"p\" /INITAG:\"p\"      one more tagline prefix; \"\" makes every line one",
    "  /IO:\"p\" /INIORI:\"p\"      one more origin prefix; \"\" makes the rest origins",
    "  /F:\"f\"  /FILE:\"f\"        one more tagline file to choose in the options (F2)",
    "  /C:\"f\"  /CONFIG:\"f\"      read switches from a file, one a line",
    "  /SS:n   /SCREENSAVER:n   screen saver after n seconds without a key; 0 is off",
    "  /CS:set /CHARSET:set     the message's character set (CP437, CP866, UTF-8...)",
    "  /NEW                     with --area: leave out lines the tagline file has",
    "          --edit FILE      open the tagline file itself to edit, sort and clean",
    "          --area TYPE PATH every message of a JAM, SQUISH, FTS1 or OPUS area",
    "  -h      --help           this text",
    "  -V      --version        the release",
    "  /?                       the short usage screen",
    "",
    "Keys in the list:",
    "  Up, Down, PgUp, PgDn     move the bar",
    "  Home, End                the first or the last line",
    "  Tab                      the other group (taglines, origin lines)",
    "  Enter                    save the line, or all the marked lines",
    "  Ctrl-Enter               save every line of the group",
    "  Space                    mark or unmark the line",
    "  Ins                      edit the line",
    "  Del                      drop the line, or all the marked lines",
    "  Ctrl-Z                   undo, up to 100 changes",
    "  / or F7                  find; F3 or n the next match, Shift-F3 or N the last",
    "  F1                       help",
    "  F2                       options and tagline files",
    "  Esc                      leave",
    "With --edit: Ctrl-S or F10 write the file, Enter copies the line to another",
    "/F: file, F6 moves it there.",
    "",
};

}  // namespace

// Built anew on each call and returned by value, so the caller owns the text and no state is kept.
std::string CommandLineHelp() {
  std::string text;
  for (std::string_view line : HelpLines) {
    text.append(line);
    // CR LF follows every entry, as in the driver's usage text. An empty entry gives just these
    // two bytes, a blank line; the table's last entry is empty to set the closing sentence apart.
    text.append("\r\n");
  }
  // Kept out of the table because the manual's name comes from a constant; the sentence takes
  // three appends, and only the third ends the line.
  text.append("See man kestro, and the full manual in ");
  text.append(KestroDocFile);
  text.append(".\r\n");
  return text;
}

}  // namespace kestro
