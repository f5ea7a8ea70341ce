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
  std::string directory;  // upper-cased, ends with its separator; ".\" when none was given
  std::string fileName;   // upper-cased, at most 13 characters: what the user is shown
  // The file as the user named it: what is opened and created. The shown name may be
  // cut to 13 characters, and POSIX names are case-sensitive.
  std::string path;

  std::string FullName() const { return directory + fileName; }
};

struct OutputFiles {
  std::vector<OutputFileEntry> outputFiles;  // prev/next are the neighbours in this vector
  int selectedOutputFile = 1;                // 1-based position of the current file

  void Select(int position);  // makes entry `position` (1-based) the current one
  // The current file: its full shown name, and its path for opening. Empty while the
  // list is.
  std::string outputFileName() const;
  std::string outputPath() const;

 private:
  const OutputFileEntry* Current() const;
};

// `names` is the set the path is spelt in (the user's locale): it is upper-cased and cut
// in that set's characters.
OutputFileEntry NewOutputFileEntry(std::string_view path, Charset names = Charset::Cp437);
bool CheckOutputFile(DosFiles& files, std::string_view path);
// Appends an entry for the path and checks it; false when the check failed.
bool AddOutputFile(OutputFiles& out, DosFiles& files, std::string_view path, Charset names = Charset::Cp437);

}  // namespace kestro
