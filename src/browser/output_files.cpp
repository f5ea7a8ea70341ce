/*
 * Splits each given path into directory and name, tests whether it can be opened and saved to, and
 * tells callers which file is current. AddOutputFile stores the entry before checking it, so one
 * that fails the check stays in the list.
 */
#include "browser/output_files.h"

#include "platform/fatal.h"

namespace kestro {

namespace {
constexpr std::string_view DefaultFileName = "KESTRO.TXT";
}  // namespace

// "TAGS/" gives "TAGS/" and KESTRO.TXT, while "TAGS/A.TXT" gives "TAGS/" and "A.TXT". An empty
// path leaves both parts empty.
OutputFileEntry NewOutputFileEntry(std::string_view path) {
  OutputFileEntry entry;
  // Either separator counts: GoldED+ on POSIX hands over its directory with a '/'.
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    // A drive letter alone ("C:TAGS.TXT") is no directory.
    entry.fileName = std::string(path);
  } else if (separator + 1 == path.size()) {
    entry.directory = std::string(path);
    entry.fileName = DefaultFileName;
  } else {
    entry.directory = std::string(path.substr(0, separator + 1));
    entry.fileName = std::string(path.substr(separator + 1));
  }
  return entry;
}

// A failed open is returned to the caller, but a failed close goes to CheckFile. The inner block
// ends the reader's life before the path is tried for creation.
int CheckOutputFile(DosFiles& files, std::string_view path) {
  int opened = 0;
  {
    TextReader reader(files);
    opened = reader.Open(path);
    if (opened == 0) {
      CheckFile(reader.Close(), FileOp::Close, path);
      return 0;
    }
  }
  // A file that exists but cannot be read is not created afresh: that would empty it.
  if (files.Exists(path)) return opened;
  TextWriter writer(files);
  if (const int created = writer.Create(path); created != 0) return created;
  CheckFile(writer.Close(), FileOp::Close, path);
  return 0;
}

SavingNeed CheckSavingNeeds(DosFiles& files, std::string_view path, bool rewrites) {
  if (files.CanWrite(path) != 0) return SavingNeed::NotWritable;
  if (rewrites && files.CanMakeTempBeside(path) != 0) return SavingNeed::NoTemporaryFile;
  return SavingNeed::Met;
}

int AddOutputFile(OutputFiles& out, DosFiles& files, std::string_view path) {
  out.outputFiles.push_back(NewOutputFileEntry(path));
  return CheckOutputFile(files, out.outputFiles.back().FullName());
}

// Stepping back from index 0 wraps to a huge size_t, which this test ignores as well.
void OutputFiles::SelectIndex(size_t index) {
  if (index < outputFiles.size()) selected = index;
}

// The pointer is into the vector, so adding an entry may invalidate it.
const OutputFileEntry* OutputFiles::Current() const {
  return selected < outputFiles.size() ? &outputFiles[selected] : nullptr;
}

std::string OutputFiles::outputFileName() const {
  const OutputFileEntry* entry = Current();
  return entry ? entry->FullName() : std::string();
}

std::string OutputFiles::outputPath() const {
  const OutputFileEntry* entry = Current();
  return entry ? entry->FullName() : std::string();
}

}  // namespace kestro
