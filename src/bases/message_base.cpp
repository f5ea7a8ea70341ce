#include "bases/message_base.h"

#include <initializer_list>

#include "bases/jam_base.h"
#include "bases/msg_folder_base.h"
#include "bases/squish_base.h"

namespace kestro {

std::optional<BaseType> FindBaseType(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "JAM") return BaseType::Jam;
  if (upper == "SQUISH") return BaseType::Squish;
  if (upper == "FTS1") return BaseType::Fts1;
  if (upper == "OPUS") return BaseType::Opus;
  return std::nullopt;
}

std::unique_ptr<MessageBase> OpenMessageBase(DosFiles& files, BaseType type, std::string_view path, int& err,
                                             std::string& failedPath) {
  // @areapath ends in a separator; a base name is the path without it.
  std::string p(path);
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  // A base named by one of its files, as a shell's completion gives it, is the same base.
  const auto cutExtension = [&](std::initializer_list<std::string_view> extensions) {
    for (const std::string_view ext : extensions) {
      if (p.size() <= ext.size()) continue;
      bool same = true;
      for (size_t i = 0; i < ext.size() && same; ++i) same = (p[p.size() - ext.size() + i] | 0x20) == ext[i];
      if (same) {
        p.resize(p.size() - ext.size());
        return;
      }
    }
  };
  if (type == BaseType::Jam) cutExtension({".jhr", ".jdt", ".jdx"});
  if (type == BaseType::Squish) cutExtension({".sqd", ".sqi"});
  switch (type) {
    case BaseType::Jam: return OpenJamBase(files, p, err, failedPath);
    case BaseType::Squish: return OpenSquishBase(files, p, err, failedPath);
    case BaseType::Fts1:
    case BaseType::Opus: return OpenMsgFolderBase(files, p, err, failedPath);
  }
  return nullptr;
}

}  // namespace kestro
