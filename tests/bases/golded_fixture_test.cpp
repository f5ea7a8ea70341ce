// The areas GoldED+ itself wrote (tests/fixtures/areas, see its README): every kind read
// whole, the damaged copies read but for what the damage spoiled, and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/headless_machine.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;

// Under wine a checkout's POSIX path is a Windows path on drive Z:.
fs::path FixtureFolder() {
#ifdef _WIN32
  // Adjacent literals join at compile time, so a source folder of /src/kestro gives
  // Z:/src/kestro/tests/fixtures/areas; one that already starts with a drive letter falls through
  // to the plain path below.
  if (KESTRO_SOURCE_DIR[0] == '/') return fs::path("Z:" KESTRO_SOURCE_DIR) / "tests" / "fixtures" / "areas";
#endif
  return fs::path(KESTRO_SOURCE_DIR) / "tests" / "fixtures" / "areas";
}

// Puts the path and the bytes of each regular file into one string, so that comparing two
// snapshots shows a file added, removed or renamed as well as a changed byte.
std::string Snapshot(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) all += e.path().string() + "\n" + ReadFile(e.path());
  return all;
}

struct AreaCase {
  const char* type;
  std::string path;
  // Looked for in the top row; the word "skipped" in it also marks the area as a damaged one.
  const char* title;
};

TEST(GoldedFixtures, EveryKindReadWholeAndTheDamagedCopiesButForTheSpoiledMessages) {
  const fs::path Fixtures = FixtureFolder();
  if (!fs::exists(Fixtures)) GTEST_SKIP() << "the fixtures are not reachable from here: " << Fixtures;
  const AreaCase cases[] = {
      {"FTS1", (Fixtures / "fts1").string() + "/", "3 messages read"},
      {"OPUS", (Fixtures / "opus").string(), "3 messages read"},
      {"JAM", (Fixtures / "jam" / "jamecho").string(), "3 messages read"},
      {"SQUISH", (Fixtures / "squish" / "sqecho").string(), "3 messages read"},
      {"JAM", (Fixtures / "damaged" / "jam" / "jamecho").string(), "1 message read, 2 skipped"},
      {"SQUISH", (Fixtures / "damaged" / "squish" / "sqecho").string(), "2 messages read, 1 skipped"},
      {"OPUS", (Fixtures / "damaged" / "opus").string(), "2 messages read, 1 skipped"},
  };
  const std::string before = Snapshot(Fixtures);
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    HeadlessMachine m;
    const bool whole = std::string(c.title).find("skipped") == std::string::npos;
    // Only queued here: the steps run inside RunKestro below, in the order they were added.
    m.Then([&] {
      EXPECT_NE(m.Row(0).find(c.title), std::string::npos) << m.Row(0) << m.stderrBytes;
      const std::string screen = m.Screen();
      EXPECT_NE(screen.find("│ First fixture tagline "), std::string::npos) << screen;
      if (whole) {
        EXPECT_NE(screen.find("│ Shared tagline "), std::string::npos) << screen;
        EXPECT_NE(screen.find("│ Café crème, Привет "), std::string::npos) << screen;
        EXPECT_NE(screen.find("│ Third fixture tagline "), std::string::npos) << screen;
        EXPECT_NE(screen.find("│ Kestro fixture station "), std::string::npos) << screen;
        EXPECT_EQ(screen.find("SEEN-BY"), std::string::npos) << screen;
      }
    });
    ScriptKeys(m, "{DN}");
    // With no alert running and the status row free, the marquee is drawn on every second tick, so
    // three ticks include a drawing whichever phase they start in.
    m.Ticks(3);
    m.Then([&] {
      if (whole) {
        EXPECT_NE(m.Row(24).find("Seen in 2 "), std::string::npos) << m.Row(24);
      }
    });
    ScriptKeys(m, "{ESC}");
    // Exit code 0 is expected of the damaged areas too: skipped messages do not make the run fail.
    EXPECT_EQ(RunKestro(m, {"tags.txt", "--area", c.type, c.path, "/CS:UTF-8"}), 0);
    // Without this, a run that ended early would pass with its queued checks never made.
    EXPECT_TRUE(m.ScriptDone());
  }
  EXPECT_EQ(Snapshot(Fixtures), before);
}

}  // namespace
}  // namespace kestro::test
