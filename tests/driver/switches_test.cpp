/*
 * Checks switches from the command line and from configuration files in two ways. Tables of
 * switches go straight to HandleSwitch on a fresh Run, and the resulting state is compared as one
 * line of text. Whole runs go through RunKestro on a headless machine with scripted keys, where
 * the exact bytes on standard error, the exit code and the files left behind are compared. Tests
 * built on the fixtures share one machine and one Run, so a test that makes several runs replaces
 * the Run between them and clears the collected error text before comparing it again.
 */
#include "driver/switches.h"
#include "platform/error_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "browser/run.h"
#include "lines/same_line.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using namespace std::string_literals;
using test::ReadFile;
using test::RunTest;
using test::WriteFile;
namespace fs = std::filesystem;

// The settings and prefix lists as one readable line, so a failed case shows its diff.
std::string Describe(const kestro::Run& run) {
  const Settings& s = run.settings;
  std::ostringstream out;
  out << "sort " << s.sortTag << s.sortOrigin << " dedupe " << s.dedupeMem << s.dedupeDisk << " only "
      << s.onlyTag << s.onlyOrigin << " any " << s.anyLineTag << s.anyLineOrigin << " sound " << s.sound
      << " delete " << s.deleteSource << " saver " << s.screenSaverTicks << " tags";
  // Prefixes are compared in folded form, so a row can't tell which case a prefix was stored in.
  // Code page 437 bytes fold too: x, 0xFF (a no-break space), y compares equal to "X Y", and 0x82
  // (e acute) equal to E.
  for (const auto& p : run.lines.taglinePrefixes) out << " [" << p.FoldedFor(Charset::Cp437) << "]";
  out << " origins";
  for (const auto& p : run.lines.originPrefixes) out << " [" << p.FoldedFor(Charset::Cp437) << "]";
  // Only the number of output files is shown, which lets an expected row use resize() without
  // opening a file. Their names are checked in OutputFilesKeepTheCaseTheyWereGiven.
  out << " files " << run.output.outputFiles.size();
  return out.str();
}

// Builds the expected line by making the change directly on a fresh Run, so defaults such as the
// built-in "... " prefix appear on both sides and a row names just what its switches alter. Sound
// is set before the change, exactly as Apply does; if the two differed, every row that leaves
// sound alone would fail.
std::string Expect(std::function<void(kestro::Run&)> change) {
  HeadlessMachine m;
  kestro::Run r(m);
  r.settings.sound = true;
  change(r);
  return Describe(r);
}

// Can't be mistaken for a described Run, whose text begins with "sort ".
const std::string Unknown = "unknown";

class SwitchTest : public RunTest {
 protected:
  // Applies the switches to a fresh run as the driver does; "unknown" when one fails.
  std::string Apply(const std::vector<std::string>& switches) {
    // A new Run for each call: prefixes and output files pile up in it, and a leftover /OT would
    // make a later /OO fail.
    run = std::make_unique<kestro::Run>(machine);
    run->settings.sound = true;  // so that clearing it shows
    for (const std::string& s : switches) {
      // HandleSwitch gets both forms: the upper-case one, in which the switch is recognised
      // whatever its case, and the one as typed, which keeps the spelling of file names.
      std::string upper = s;
      UpperCase437(upper);
      // Stops at the first failure and drops what earlier switches set, so {"/OT", "/OO"} gives
      // just "unknown" although /OT was accepted.
      if (!HandleSwitch(*run, upper, s)) return Unknown;
    }
    return Describe(*run);
  }
};

// Rules the table pins down: NO_SOUND and DELETE_SOURCE work without the slash, but their short
// forms NS and DS don't. An empty prefix, even a lone opening quote, means any line, while a file
// name must be non-empty and closed by a quote. Repeating /OT is harmless, but /OT and /OO exclude
// each other in either order. A trailing space makes /S unknown.
TEST_F(SwitchTest, TheSwitchTable) {
  struct Case {
    std::vector<std::string> switches;
    std::string expected;
  };
  // For /SS, text that is no number is accepted and gives 0 ticks, but nothing after the colon is
  // unknown. The last of several wins: 60 and then 120 leaves 2181.
  const Case cases[] = {
      {{"/SORT"}, Expect([](kestro::Run& r) { r.settings.sortTag = r.settings.sortOrigin = true; })},
      {{"/S"}, Expect([](kestro::Run& r) { r.settings.sortTag = r.settings.sortOrigin = true; })},
      {{"/sort"}, Expect([](kestro::Run& r) { r.settings.sortTag = r.settings.sortOrigin = true; })},
      {{"/SORT_TAG"}, Expect([](kestro::Run& r) { r.settings.sortTag = true; })},
      {{"/ST"}, Expect([](kestro::Run& r) { r.settings.sortTag = true; })},
      {{"/SORT_ORIGIN"}, Expect([](kestro::Run& r) { r.settings.sortOrigin = true; })},
      {{"/SO"}, Expect([](kestro::Run& r) { r.settings.sortOrigin = true; })},
      {{"/DEDUPE_MEM"}, Expect([](kestro::Run& r) { r.settings.dedupeMem = true; })},
      {{"/DM"}, Expect([](kestro::Run& r) { r.settings.dedupeMem = true; })},
      {{"/DEDUPE_DISK"}, Expect([](kestro::Run& r) { r.settings.dedupeDisk = true; })},
      {{"/DD"}, Expect([](kestro::Run& r) { r.settings.dedupeDisk = true; })},
      {{"/INITAG:\"-=\""}, Expect([](kestro::Run& r) { r.lines.taglinePrefixes.emplace_back("-="); })},
      {{"/it:\"x\xFFy\""}, Expect([](kestro::Run& r) { r.lines.taglinePrefixes.emplace_back("X Y"); })},
      {{"/INITAG:\"A\"", "/IT:\"B\""},
       Expect([](kestro::Run& r) { r.lines.taglinePrefixes.emplace_back("A"); r.lines.taglinePrefixes.emplace_back("B"); })},
      {{"/INITAG:\"\""}, Expect([](kestro::Run& r) { r.settings.anyLineTag = true; })},
      {{"/INITAG:\""}, Expect([](kestro::Run& r) { r.settings.anyLineTag = true; })},
      {{"/IT:\"\""}, Expect([](kestro::Run& r) { r.settings.anyLineTag = true; })},
      {{"/IT:\""}, Expect([](kestro::Run& r) { r.settings.anyLineTag = true; })},
      {{"/INIORI:\"@\""}, Expect([](kestro::Run& r) { r.lines.originPrefixes.emplace_back("@"); })},
      {{"/IO:\"o\x82\""}, Expect([](kestro::Run& r) { r.lines.originPrefixes.emplace_back("OE"); })},
      {{"/INIORI:\"\""}, Expect([](kestro::Run& r) { r.settings.anyLineOrigin = true; })},
      {{"/IO:\""}, Expect([](kestro::Run& r) { r.settings.anyLineOrigin = true; })},
      {{"/INITAG:\"NOQUOTE"}, Unknown},
      {{"/IT:"}, Unknown},
      {{"/FILE:\"more.txt\""}, Expect([](kestro::Run& r) { r.output.outputFiles.resize(1); })},
      {{"/F:\"more.txt\"", "/F:\"other.txt\""}, Expect([](kestro::Run& r) { r.output.outputFiles.resize(2); })},
      {{"/FILE:\"\""}, Unknown},
      {{"/F:\"\""}, Unknown},
      {{"/FILE:\"more.txt"}, Unknown},
      {{"NO_SOUND"}, Expect([](kestro::Run& r) { r.settings.sound = false; })},
      {{"/NS"}, Expect([](kestro::Run& r) { r.settings.sound = false; })},
      {{"/no_sound"}, Expect([](kestro::Run& r) { r.settings.sound = false; })},
      {{"/NO_SOUND"}, Expect([](kestro::Run& r) { r.settings.sound = false; })},
      {{"no_sound"}, Expect([](kestro::Run& r) { r.settings.sound = false; })},
      {{"NS"}, Unknown},
      {{"/NO_SOUNDS"}, Unknown},
      {{"DELETE_SOURCE"}, Expect([](kestro::Run& r) { r.settings.deleteSource = true; })},
      {{"/DS"}, Expect([](kestro::Run& r) { r.settings.deleteSource = true; })},
      {{"/DELETE_SOURCE"}, Expect([](kestro::Run& r) { r.settings.deleteSource = true; })},
      {{"/delete_source"}, Expect([](kestro::Run& r) { r.settings.deleteSource = true; })},
      {{"DS"}, Unknown},
      {{"/ONLY_TAG"}, Expect([](kestro::Run& r) { r.settings.onlyTag = true; })},
      {{"/OT", "/OT"}, Expect([](kestro::Run& r) { r.settings.onlyTag = true; })},
      {{"/ONLY_ORIGIN"}, Expect([](kestro::Run& r) { r.settings.onlyOrigin = true; })},
      {{"/OO"}, Expect([](kestro::Run& r) { r.settings.onlyOrigin = true; })},
      {{"/OT", "/OO"}, Unknown},
      {{"/OO", "/ONLY_TAG"}, Unknown},
      {{"/CONFIG:\"\""}, Unknown},
      {{"/C:\"\""}, Unknown},
      {{"/SS:60"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 1090; })},
      {{"/SCREENSAVER:120"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 2181; })},
      {{"/SS:1500"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 27273; })},
      {{"/SS:0"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 0; })},
      {{"/SS:abc"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 0; })},
      {{"/SS:   30"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 545; })},
      {{"/SS:60", "/SS:120"}, Expect([](kestro::Run& r) { r.settings.screenSaverTicks = 2181; })},
      {{"/SS:"}, Unknown},
      {{"/SCREENSAVER:"}, Unknown},
      {{"/ST", "/SO", "/DM", "/DD", "/DS", "/NS", "/OT"}, Expect([](kestro::Run& r) {
         // Seven switches in one run must not disturb each other: six set their own field and /NS
         // clears sound.
         Settings& s = r.settings;
         s.sortTag = s.sortOrigin = s.dedupeMem = s.dedupeDisk = s.deleteSource = s.onlyTag = true;
         s.sound = false;
       })},
      {{"/X"}, Unknown},
      {{"SORT"}, Unknown},
      {{"/S "}, Unknown},
      {{"/SORTX"}, Unknown},
      {{""}, Unknown},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& s : c.switches) name += s + " ";
    EXPECT_EQ(Apply(c.switches), c.expected) << name;
  }
}

// The conversion saturates and never fails: a number too large gives 65535, and text that is no
// plain decimal number gives 0.
TEST(ScreenSaverTicksFrom, SecondsToTicks) {
  struct Case {
    std::string text;
    uint16_t ticks;
  };
  // The figures fit 18.182 ticks a second with the fraction dropped: 60 gives 1090.92, so 1090,
  // and 3604 gives 65527. 3605 would give 65546, more than 16 bits hold, and stays at 65535.
  // Leading spaces and zeros are allowed; a trailing space, a sign, a hex or exponent form, or a
  // letter O among the digits makes the whole text 0.
  const Case cases[] = {
      {"60", 1090},   {"120", 2181},   {"1500", 27273}, {"0", 0},         {"1", 18},
      {"3604", 65527}, {"3605", 65535}, {"86400", 65535}, {"99999999999999999999999", 65535},
      {"  60", 1090}, {"60 ", 0},      {"", 0},         {"   ", 0},       {"-5", 0},
      {"+5", 0},      {"$3C", 0},      {"6O", 0},       {"1e3", 0},       {"0060", 1090},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenSaverTicksFrom(c.text), c.ticks) << '"' << c.text << '"';
}

// Every switch error: its exact lines on standard error, one key waited for, exit code 1,
// and the message file neither read nor deleted.
TEST_F(SwitchTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> switches;
    std::string printed;
  };
  const std::string finish = "\r\n<press any key to finish>\r\n\r\n";
  // The system's reason is taken from ErrorReason, so the test doesn't depend on its wording.
  const std::string noFile = " (" + ErrorReason(ENOENT) + ")";
  // An unknown parameter is printed in upper case, a path as it was typed. A path ending in a
  // backslash is a folder and gets KESTRO.TXT added. The rows with /DS put it before the failing
  // switch, so deletion is already asked for when the run stops and the message must survive all
  // the same.
  const Case cases[] = {
      {{"/x"}, "\r\n\r\nERROR:    Unknown parameter: /X\r\n" + finish},
      {{"/ds", "/no_sounds"}, "\r\n\r\nERROR:    Unknown parameter: /NO_SOUNDS\r\n" + finish},
      {{"/ot", "/oo"}, "\r\nERROR: Can't use /ONLY_TAG and /ONLY_ORIGIN at the same time\r\n" + finish},
      {{"/DS", "/OO", "/OT"}, "\r\nERROR: Can't use /ONLY_TAG and /ONLY_ORIGIN at the same time\r\n" + finish},
      {{"/DS", "/f:\"nodir/x.txt\""}, "\r\n\r\nERROR: Invalid path: nodir/x.txt" + noFile + "\r\n" + finish},
      {{"/FILE:\"nodir\\Deeper\\\""}, "\r\n\r\nERROR: Invalid path: nodir\\Deeper\\KESTRO.TXT" + noFile + "\r\n" + finish},
      {{"/f:\"Missing/a-long-tagline-file.txt\""},
       "\r\n\r\nERROR: Invalid path: Missing/a-long-tagline-file.txt" + noFile + "\r\n" + finish},
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    // The one key for the finish prompt; ScriptDone below shows that it was taken.
    m.Key('q');
    WriteFile("msg.txt", "... a tag\n");
    std::vector<std::string> args{"out.txt", "msg.txt"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(RunKestro(m, args), 1);
    EXPECT_EQ(m.stderrBytes, c.printed) << c.switches.back();
    EXPECT_EQ(m.stdoutBytes, "");
    EXPECT_TRUE(m.ScriptDone());
    // The error comes before the screen is touched, so the text stays where the user can read it.
    EXPECT_EQ(m.setTextModeCalls, 0);
    EXPECT_TRUE(fs::exists("msg.txt"));
    EXPECT_FALSE(fs::exists("out.txt"));  // argument 1 is only checked after the switches
  }
}

class ConfigTest : public RunTest {
 protected:
  // Runs with the configuration file and returns what was printed.
  std::string RunConfig(const std::string& content, std::vector<std::string> before = {},
                        std::vector<std::string> after = {}) {
    WriteFile("kestro.cfg", content);
    WriteFile("msg.txt", "nothing here\n");
    // The configuration file stands between `before` and `after`, so a test can see whether its
    // lines take effect at that place among the switches.
    std::vector<std::string> args{"out.txt", "msg.txt"};
    args.insert(args.end(), before.begin(), before.end());
    args.push_back("/config:\"kestro.cfg\"");
    args.insert(args.end(), after.begin(), after.end());
    // Queued for the prompt that follows an error.
    machine.Key(' ');
    exitCode = RunKestro(*run, args);
    EXPECT_EQ(machine.stdoutBytes, "");
    return machine.stderrBytes;
  }
  // Set by RunConfig; -1 until it has made a run.
  int exitCode = -1;
};

// The number of the offending line and " :" follow it in each expected text.
const std::string Heading = "ERROR in \"kestro.cfg\", at line ";

TEST_F(ConfigTest, AppliesEveryLineInOrder) {
  // The comment and the empty line are passed over without an error, and the lower-case switches
  // work as on the command line.
  EXPECT_EQ(RunConfig("; my setup\r\n\r\n/sort_tag\r\n/SS:120\r\n/IT:\"-- \"\r\n/io:\"\"\r\n/ds\r\n",
                      {"/SS:10", "/IT:\"A\""}, {"/IT:\"B\""}),
            "");
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(run->settings.sortTag);
  EXPECT_FALSE(run->settings.sortOrigin);
  EXPECT_TRUE(run->settings.anyLineOrigin);
  // The file's 120 seconds replace the 10 given before it.
  EXPECT_EQ(run->settings.screenSaverTicks, 2181);
  EXPECT_FALSE(fs::exists("msg.txt"));  // deleted as the file asked
}

TEST_F(ConfigTest, PrefixOrderAcrossCommandLineAndFile) {
  WriteFile("kestro.cfg", "/IT:\"-- \"\n");
  std::string s = "/CONFIG:\"KESTRO.CFG\"";
  ASSERT_TRUE(HandleSwitch(*run, "/IT:\"A\""));
  // The file's prefix must land where its switch stands, between A and B, rather than before or
  // after all those of the command line.
  ASSERT_TRUE(HandleSwitch(*run, s, "/config:\"kestro.cfg\""));
  ASSERT_TRUE(HandleSwitch(*run, "/IT:\"B\""));
  std::vector<std::string> texts;
  for (const Prefix& p : run->lines.taglinePrefixes) texts.push_back(p.text());
  // "... " is the prefix a fresh Run starts with, so given ones are added to it and don't replace
  // it.
  EXPECT_EQ(texts, (std::vector<std::string>{"... ", "A", "-- ", "B"}));
}

// On the command line "/SS:" with nothing after it is unknown; as a line of a file it is accepted
// and gives 0 ticks.
TEST_F(ConfigTest, ScreenSaverLinesHaveNoLengthCondition) {
  struct Case {
    std::string line;
    uint16_t ticks;
  };
  const Case cases[] = {{"/SS:", 0}, {"/SCREENSAVER:", 0}, {"/SS:60", 1090}, {"/SS:60 ", 0}, {"/ss: 60", 1090}};
  for (const Case& c : cases) {
    run = std::make_unique<kestro::Run>(machine);
    WriteFile("c.cfg", c.line + "\n");
    // Takes the name in upper case and as given, the same pair of forms that HandleSwitch takes.
    ReadConfigFile(*run, "C.CFG", "c.cfg");
    EXPECT_FALSE(run->configError) << c.line;
    EXPECT_EQ(run->settings.screenSaverTicks, c.ticks) << '"' << c.line << '"';
  }
}

TEST_F(ConfigTest, UnknownLinesReportTheirLineNumber) {
  // Compared byte for byte, and not the same text as the prompt for command line errors.
  const std::string ket = "\r\n<press any ket to finish>\r\n\r\n";
  struct Case {
    std::string content, printed;
  };
  const Case cases[] = {
      {"; comment\n\n/bad\n/ST\n", "\r\n\r\n" + Heading + "3 :\r\n\r\n    Unknown parameter: /BAD\r\n" + ket},
      {"/ST\r\n/SORT \r\n", "\r\n\r\n" + Heading + "2 :\r\n\r\n    Unknown parameter: /SORT \r\n" + ket},
      {" /ST\n", "\r\n\r\n" + Heading + "1 :\r\n\r\n    Unknown parameter:  /ST\r\n" + ket},
      {"/ST\n/CONFIG:\"other.cfg\"\n", "\r\n\r\n" + Heading + "2 :\r\n\r\n    Unknown parameter: /CONFIG:\"OTHER.CFG\"\r\n" + ket},
      {"/C:\"x\"\n", "\r\n\r\n" + Heading + "1 :\r\n\r\n    Unknown parameter: /C:\"X\"\r\n" + ket},
      {"/ST\r/DM\r/SS:\r/oops", "\r\n\r\n" + Heading + "4 :\r\n\r\n    Unknown parameter: /OOPS\r\n" + ket},
      {"/NO_SOUNDS\n", "\r\n\r\n" + Heading + "1 :\r\n\r\n    Unknown parameter: /NO_SOUNDS\r\n" + ket},
      {"\x7F" "elf\x02\x01\x01\x00\x00\x1B[2j\xFF\n"s,
       "\r\n\r\n" + Heading + "1 :\r\n\r\n    Unknown parameter: \x7F" "ELF\x02\x01\x01\x00\x00\x1B[2J\xFF\r\n"s + ket},
  };
  for (const Case& c : cases) {
    // The machine outlives the cases and collects all that is printed, so the previous case's text
    // has to go first.
    machine.stderrBytes.clear();
    run = std::make_unique<kestro::Run>(machine);
    EXPECT_EQ(RunConfig(c.content), c.printed) << c.content;
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(run->configError);
    EXPECT_TRUE(machine.ScriptDone());
    EXPECT_EQ(machine.setTextModeCalls, 0);
  }
}

TEST_F(ConfigTest, ConflictAndInvalidPathLayouts) {
  EXPECT_EQ(RunConfig("/ST\n/OO\n", {"/OT"}),
            "\r\n" + Heading + "2 :\r\n\r\n    Can't use /ONLY_TAG and /ONLY_ORIGIN at the same time\r\n"
            "\r\n<press any key to finsh>\r\n\r\n");
  EXPECT_EQ(exitCode, 1);
  machine.stderrBytes.clear();
  // The first Run still carries its error and its /OT.
  run = std::make_unique<kestro::Run>(machine);
  EXPECT_EQ(RunConfig("/file:\"nodir/Tags.txt\"\n"),
            "\r\n\r\n" + Heading + "1 :\r\n\r\n    Invalid path: nodir/Tags.txt (" + ErrorReason(ENOENT) + ")\r\n"
            "\r\n<press any key to finish>\r\n\r\n");
  EXPECT_TRUE(fs::exists("msg.txt"));
}

TEST_F(ConfigTest, MissingFileOrDirectory) {
  const std::string printed = "\r\n\r\nERROR: File not found: \"Nope.cfg\" (" + ErrorReason(ENOENT) +
                              ")\r\n\r\n<press any key to finish>\r\n\r\n";
  WriteFile("msg.txt", "");
  machine.Key(' ');
  EXPECT_EQ(RunKestro(*run, {"out.txt", "msg.txt", "/C:\"Nope.cfg\""}), 1);
  EXPECT_EQ(machine.stderrBytes, printed);

  // A directory exists, so the error is "Can't read" with its own reason, not "File not found".
  fs::create_directory("dir.cfg");
  machine.stderrBytes.clear();
  run = std::make_unique<kestro::Run>(machine);
  ReadConfigFile(*run, "DIR.CFG", "dir.cfg");
  EXPECT_TRUE(run->configError);
  // There, but not a file to read: which file, and why.
  EXPECT_EQ(machine.stderrBytes, "\r\n\r\nERROR: Can't read: \"dir.cfg\" (" + ErrorReason(FolderOpenError) +
                                     ")\r\n\r\n<press any key to finish>\r\n\r\n");
}

TEST_F(ConfigTest, LinesKeepTheirFirst255Characters) {
  // The first 255 characters make a whole switch; what follows is never seen.
  const std::string value(249, 'a');
  // The opening /IT:" takes 5 characters, the value 249 and the closing quote 1, which makes 255.
  // The 10000 # after them must be skipped up to the line end: taken as part of the switch or as
  // lines of their own, they would be an error, and /ST would not be reached.
  WriteFile("c.cfg", "/IT:\"" + value + "\"" + std::string(10000, '#') + "\n/ST\n");
  ReadConfigFile(*run, "C.CFG", "c.cfg");
  EXPECT_FALSE(run->configError);
  // The built-in prefix and the long one.
  ASSERT_EQ(run->lines.taglinePrefixes.size(), 2u);
  EXPECT_EQ(run->lines.taglinePrefixes[1].FoldedFor(Charset::Cp437), std::string(249, 'A'));
  EXPECT_TRUE(run->settings.sortTag);
}

TEST_F(ConfigTest, CtrlZEndsTheFile) {
  // /BAD would set configError if anything after the 0x1A byte were read.
  WriteFile("c.cfg", "/ST\n\x1A/BAD\n");
  ReadConfigFile(*run, "C.CFG", "c.cfg");
  EXPECT_FALSE(run->configError);
  EXPECT_TRUE(run->settings.sortTag);
}

TEST_F(ConfigTest, OutputFilesKeepTheCaseTheyWereGiven) {
  WriteFile("c.cfg", "/FILE:\"More.txt\"\n");
  ReadConfigFile(*run, "C.CFG", "c.cfg");
  EXPECT_FALSE(run->configError);
  // The output file is already there once the switch has been handled, before any run.
  EXPECT_TRUE(fs::exists("More.txt"));
  ASSERT_EQ(run->output.outputFiles.size(), 1u);
  // The name has to come from the line as written, not from the upper-case form used to recognise
  // the switch.
  EXPECT_EQ(run->output.outputFiles[0].FullName(), "More.txt");
}

TEST_F(ConfigTest, SeveralFilesAreReadOneAfterTheOther) {
  WriteFile("a.cfg", "/ST\n");
  WriteFile("b.cfg", "/SO\n");
  WriteFile("msg.txt", "");
  machine.Key(' ');
  // The second file was written as b.cfg but is asked for as B.CFG, and must still be found. Its
  // /SO adds to the first file's /ST.
  EXPECT_EQ(RunKestro(*run, {"out.txt", "msg.txt", "/C:\"a.cfg\"", "/CONFIG:\"B.CFG\""}), 0);
  EXPECT_EQ(machine.stdoutBytes, "");
  EXPECT_EQ(machine.stderrBytes, "");
  EXPECT_TRUE(run->settings.sortTag);
  EXPECT_TRUE(run->settings.sortOrigin);
}

TEST_F(ConfigTest, AReadErrorIsFatal) {
  WriteFile("c.cfg", "/ST\n");
  WriteFile("msg.txt", "");
  // A non-zero return makes the file operation fail with that error; 0 lets it go ahead. Opening
  // c.cfg therefore succeeds and just reading it fails.
  machine.Files().inject = [](FileOp op, const std::string& path) {
    return op == FileOp::Read && path.ends_with("c.cfg") ? EIO : 0;
  };
  // Unlike a bad line or a missing file, this ends the run with code 100 and a single line, with
  // no prompt, so no key is queued.
  EXPECT_EQ(RunKestro(*run, {"out.txt", "msg.txt", "/C:\"c.cfg\""}), 100);
  EXPECT_EQ(machine.stderrBytes, "Runtime error 100 at read c.cfg\r\n");
  EXPECT_TRUE(machine.restored);
  EXPECT_TRUE(fs::exists("msg.txt"));
}

}  // namespace
}  // namespace kestro::test
