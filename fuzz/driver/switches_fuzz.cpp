// Switches and configuration files: the first part as command-line switches (one a
// line), the second as a configuration file that a /C: switch reads.
#include <cstdint>
#include <sstream>
#include <string>

#include "browser/run.h"
#include "driver/switches.h"
#include "lines/same_line.h"
#include "platform/headless_machine.h"
#include "support/fuzz_support.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  fuzz::ClearScratch();
  const auto parts = fuzz::Split(data, size, 2);
  // /FILE: lines create files: keep their names inside the scratch directory.
  std::string config;
  std::istringstream lines(parts[1]);
  for (std::string line; std::getline(lines, line);) config += fuzz::Confined(line) + "\n";
  fuzz::WriteFile("kestro.cfg", config);

  HeadlessMachine m;
  for (int i = 0; i < 64; ++i) m.Key(27);  // every report waits for a key
  Run run(m);
  run.output.outputFiles.push_back(NewOutputFileEntry("out.txt"));
  run.output.SelectIndex(0);
  std::istringstream args(parts[0]);
  int handled = 0;
  for (std::string arg; std::getline(args, arg) && handled < 32; ++handled) {
    arg = fuzz::Confined(arg);
    std::string upper = arg;
    UpperCase437(upper);
    if (!HandleSwitch(run, upper, arg)) break;
  }
  std::string upper = "/C:\"KESTRO.CFG\"";
  HandleSwitch(run, upper, "/C:\"kestro.cfg\"");

  const Settings& s = run.settings;
  KESTRO_FUZZ_CHECK(!(s.onlyTag && s.onlyOrigin));
  KESTRO_FUZZ_CHECK(run.output.outputFiles.size() >= 1);
  // Every file is shown as the user named it: its name read again is itself.
  for (const OutputFileEntry& e : run.output.outputFiles)
    KESTRO_FUZZ_CHECK(NewOutputFileEntry(e.FullName()).FullName() == e.FullName());
  return 0;
}
