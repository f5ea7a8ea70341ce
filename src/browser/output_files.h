// The output (tagline) files: argument 1, then every /FILE: switch, and which one
// saving currently writes to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/dos_files.h"

namespace kestro {

struct OutputFileEntry {
  // As the user gave them, since POSIX names have a case: the directory ends with its
  // separator and is empty when none was given.
  std::string directory;
  std::string fileName;

  // What is shown, opened and created: the two together.
  std::string FullName() const { return directory + fileName; }
};

struct OutputFiles {
  std::vector<OutputFileEntry> outputFiles;  // prev/next are the neighbours in this vector
  size_t selected = 0;                       // index of the current file in outputFiles

  void SelectIndex(size_t index);  // makes that entry the current one; no such entry: nothing changes
  // The current file: its full shown name, and its path for opening. Empty while the
  // list is.
  std::string outputFileName() const;
  std::string outputPath() const;

 private:
  const OutputFileEntry* Current() const;
};

OutputFileEntry NewOutputFileEntry(std::string_view path);
// 0 when the file opens or was created empty; else the errno of the failure.
int CheckOutputFile(DosFiles& files, std::string_view path);
// What saving to an output file that passed CheckOutputFile will need: that it can be
// written, and, when `rewrites`, that the temporary file of "Keep the 1st" can be made
// beside it. Tried at start, so that a save cannot end the session over it.
enum class SavingNeed { Met, NotWritable, NoTemporaryFile };
SavingNeed CheckSavingNeeds(DosFiles& files, std::string_view path, bool rewrites);
// Appends an entry for the path and checks it; the check's result.
int AddOutputFile(OutputFiles& out, DosFiles& files, std::string_view path);

}  // namespace kestro
