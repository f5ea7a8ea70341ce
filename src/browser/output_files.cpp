#include "browser/output_files.h"

#include "lines/upper_case.h"
#include "platform/fatal.h"

namespace kestro {

namespace {
constexpr size_t MaxShownFileName = 13;
constexpr std::string_view DefaultFileName = "KESTRO.TXT";
constexpr std::string_view CurrentDirectory = ".\\";
}  // namespace

OutputFileEntry NewOutputFileEntry(std::string_view path, Charset names) {
  std::string upper(path);
  UpperCaseIn(upper, names);
  OutputFileEntry entry;
  entry.path = std::string(path);
  // Either separator counts: GoldED+ on POSIX hands over its directory with a '/'.
  const size_t separator = upper.find_last_of("\\/");
  if (separator == std::string::npos) {
    // A drive letter alone ("C:TAGS.TXT") is no directory.
    entry.directory = CurrentDirectory;
    entry.fileName = upper;
  } else if (separator + 1 == upper.size()) {
    entry.directory = upper;
    entry.fileName = DefaultFileName;
    entry.path += DefaultFileName;
  } else {
    entry.directory = upper.substr(0, separator + 1);
    entry.fileName = upper.substr(separator + 1);
  }
  entry.fileName.resize(CharsPrefixBytes(names, entry.fileName, MaxShownFileName));
  return entry;
}

bool CheckOutputFile(DosFiles& files, std::string_view path) {
  {
    TextReader reader(files);
    if (reader.Open(path) == 0) {
      CheckFile(reader.Close(), FileOp::Close, path);
      return true;
    }
  }
  // A file that exists but cannot be read is not created afresh: that would empty it.
  if (files.Exists(path)) return false;
  TextWriter writer(files);
  if (writer.Create(path) != 0) return false;
  CheckFile(writer.Close(), FileOp::Close, path);
  return true;
}

bool AddOutputFile(OutputFiles& out, DosFiles& files, std::string_view path, Charset names) {
  out.outputFiles.push_back(NewOutputFileEntry(path, names));
  return CheckOutputFile(files, out.outputFiles.back().path);
}

void OutputFiles::Select(int position) {
  if (position < 1 || position > static_cast<int>(outputFiles.size())) return;
  selectedOutputFile = position;
}

const OutputFileEntry* OutputFiles::Current() const {
  if (selectedOutputFile < 1 || selectedOutputFile > static_cast<int>(outputFiles.size())) return nullptr;
  return &outputFiles[static_cast<size_t>(selectedOutputFile - 1)];
}

std::string OutputFiles::outputFileName() const {
  const OutputFileEntry* entry = Current();
  return entry ? entry->FullName() : std::string();
}

std::string OutputFiles::outputPath() const {
  const OutputFileEntry* entry = Current();
  return entry ? entry->path : std::string();
}

}  // namespace kestro
