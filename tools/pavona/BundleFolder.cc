#include "tools/pavona/BundleFolder.h"

#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/FileManager.h"

namespace pavona::tools {
namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::FileManager;

enum class Kind { Zip, Database, PropertyList, Picture, Any };

struct Shipped {
  std::string_view name;
  Kind kind;
};

// Every shipped file the program reads (the system dictionary's own copy is read only where
// the home cannot be written, so it may be missing).
constexpr std::array<Shipped, 16> kShipped = {{
    {"datfile.zip", Kind::Zip},
    {"usr_dict.dat", Kind::Any},
    {"number_frequency.db", Kind::Database},
    {"first_letter_cache", Kind::Any},
    {"user_word.sqlite", Kind::Database},
    {"user_symbol.sqlite", Kind::Database},
    {"pinyin_freq.dat", Kind::Any},
    {"pinyin_number.plist", Kind::PropertyList},
    {"en_word.plist", Kind::PropertyList},
    {"hanzi_pinyin.txt", Kind::Any},
    {"HZK12", Kind::Any},
    {"agreement.html", Kind::Any},
    {"Emoji_New.plist", Kind::PropertyList},
    {"EmojiImage_New.plist", Kind::PropertyList},
    {"EmojiString_New.plist", Kind::PropertyList},
    {"EmojiWord_New.plist", Kind::PropertyList},
}};

bool startsWithAny(const fs::path& file, std::initializer_list<std::string_view> heads) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(16, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  for (std::string_view head : heads) {
    if (bytes.starts_with(head)) return true;
  }
  return false;
}

// What is wrong with one file, or nothing.
std::optional<std::string> fault(const fs::path& folder, std::string_view name, Kind kind) {
  const fs::path file = folder / name;
  const FileKind found = FileManager::kindOf(file);
  // A link in a bundle is followed: the folder is the user's to arrange.
  const bool regular =
      found == FileKind::File || (found == FileKind::Link && fs::is_regular_file(file));
  if (found == FileKind::Missing) return "it has no " + std::string(name);
  if (!regular) {
    return "its " + std::string(name) + " is " + std::string(FileManager::describe(found));
  }
  if (FileManager::fileSize(file).value_or(0) == 0) {
    return "its " + std::string(name) + " is empty";
  }
  switch (kind) {
    case Kind::Zip:
      if (!startsWithAny(file, {"PK\x03\x04"}))
        return "its " + std::string(name) + " is not a zip archive";
      break;
    case Kind::Database:
      if (!startsWithAny(file, {std::string_view("SQLite format 3\0", 16)})) {
        return "its " + std::string(name) + " is not a database";
      }
      break;
    case Kind::PropertyList:
      if (!startsWithAny(file, {"bplist00", "<?xml", "<plist"})) {
        return "its " + std::string(name) + " is not a property list";
      }
      break;
    case Kind::Picture:
      if (!startsWithAny(file, {"\x89PNG"}))
        return "its " + std::string(name) + " is not a picture";
      break;
    case Kind::Any:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> whyNotShippedData(const fs::path& folder, const fs::path& reference) {
  std::vector<std::string> faults;
  for (const Shipped& shipped : kShipped) {
    if (auto why = fault(folder, shipped.name, shipped.kind)) faults.push_back(*why);
  }
  std::error_code ec;
  if (fs::is_directory(reference, ec) &&
      fs::weakly_canonical(reference, ec) != fs::weakly_canonical(folder, ec)) {
    for (const std::string& name : FileManager::contentsOfDirectory(reference)) {
      if (!name.ends_with(".png")) continue;
      if (auto why = fault(folder, name, Kind::Picture)) faults.push_back(*why);
    }
  }
  if (faults.empty()) return std::nullopt;
  // Without the archive it is plainly not a bundle: that is all there is to say.
  std::string line = faults.front();
  if (faults.size() > 1 && FileManager::kindOf(folder / kShipped[0].name) != FileKind::Missing) {
    line += ", and " + std::to_string(faults.size() - 1) + " more";
  }
  return line;
}

}  // namespace pavona::tools
