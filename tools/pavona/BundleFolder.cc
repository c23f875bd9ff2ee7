#include "tools/pavona/BundleFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/FileManager.h"

namespace pavona::tools {
namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::FileManager;

// What a shipped file is, by what the program reads it as.
enum class Kind {
  Zip,             // the system dictionary's archive
  Database,        // SQLite
  PropertyList,    // binary or XML
  Picture,         // PNG
  UserDictionary,  // the engine's user dictionary
  FrequencyTable,  // the keypad's syllable frequencies
  GlyphTable,      // 12-dot glyphs of every GB2312 place
  HanziTable,      // hanzi to pinyin, text
  Page,            // HTML
};

struct Shipped {
  std::string_view name;
  Kind kind;
};

// Every shipped file the program reads (the system dictionary's own copy is read only where
// the home cannot be written, so it may be missing; the first-letter cache is copied into the
// home but read by nothing, so a bundle without it is whole).
constexpr std::array<Shipped, 15> kShipped = {{
    {"datfile.zip", Kind::Zip},
    {"usr_dict.dat", Kind::UserDictionary},
    {"number_frequency.db", Kind::Database},
    {"user_word.sqlite", Kind::Database},
    {"user_symbol.sqlite", Kind::Database},
    {"pinyin_freq.dat", Kind::FrequencyTable},
    {"pinyin_number.plist", Kind::PropertyList},
    {"en_word.plist", Kind::PropertyList},
    {"hanzi_pinyin.txt", Kind::HanziTable},
    {"HZK12", Kind::GlyphTable},
    {"agreement.html", Kind::Page},
    {"Emoji_New.plist", Kind::PropertyList},
    {"EmojiImage_New.plist", Kind::PropertyList},
    {"EmojiString_New.plist", Kind::PropertyList},
    {"EmojiWord_New.plist", Kind::PropertyList},
}};

// The parts of a file the checks read: its beginning and its end, and what lies between on
// request. Nothing is read whole: a bundle is checked at every start.
class FileBytes {
 public:
  FileBytes(const fs::path& file, std::uint64_t size) : in_(file, std::ios::binary), size_(size) {}

  std::uint64_t size() const { return size_; }

  // At most `count` bytes from `at`; fewer past the end or when the file does not read.
  std::string at(std::uint64_t offset, std::size_t count) {
    std::string bytes;
    if (offset >= size_) return bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)));
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(in_ ? bytes.size()
                     : static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount())));
    return bytes;
  }
  std::string head(std::size_t count) { return at(0, count); }
  std::string tail(std::size_t count) {
    return at(size_ - std::min<std::uint64_t>(count, size_), count);
  }

 private:
  std::ifstream in_;
  std::uint64_t size_;
};

std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The text without the blanks it ends with.
std::string_view trimmedEnd(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

enum class Fault { None, NotOfItsKind, CutShort };

// A zip archive ends with its directory's end record; every member the directory lists lies
// before the directory.
Fault zipFault(FileBytes& file, std::vector<std::string>* names = nullptr) {
  if (!file.head(4).starts_with("PK\x03\x04")) return Fault::NotOfItsKind;
  constexpr std::size_t kEndBytes = 22;
  const std::string tail = file.tail(kEndBytes + 0xFFFF);
  const std::uint64_t tailAt = file.size() - tail.size();
  for (std::size_t end = tail.size() >= kEndBytes ? tail.size() - kEndBytes + 1 : 0; end-- > 0;) {
    if (tail.compare(end, 4, "PK\x05\x06") != 0) continue;
    if (end + kEndBytes + littleEndian(tail, end + 20, 2) != tail.size()) continue;
    const std::uint64_t entries = littleEndian(tail, end + 10, 2);
    const std::uint64_t directorySize = littleEndian(tail, end + 12, 4);
    const std::uint64_t directoryAt = littleEndian(tail, end + 16, 4);
    if (directoryAt + directorySize != tailAt + end) return Fault::CutShort;
    const std::string directory = file.at(directoryAt, static_cast<std::size_t>(directorySize));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
      if (at + 46 > directory.size() || directory.compare(at, 4, "PK\x01\x02") != 0)
        return Fault::CutShort;
      const std::uint64_t packed = littleEndian(directory, at + 20, 4);
      const std::uint64_t localAt = littleEndian(directory, at + 42, 4);
      const std::string local = file.at(localAt, 30);
      if (local.size() < 30 || !local.starts_with("PK\x03\x04") ||
          localAt + 30 + littleEndian(local, 26, 2) + littleEndian(local, 28, 2) + packed >
              directoryAt)
        return Fault::CutShort;
      const std::uint64_t nameBytes = littleEndian(directory, at + 28, 2);
      if (names != nullptr)
        names->push_back(directory.substr(at + 46, static_cast<std::size_t>(nameBytes)));
      at += 46 + nameBytes + littleEndian(directory, at + 30, 2) +
            littleEndian(directory, at + 32, 2);
    }
    return Fault::None;
  }
  return Fault::CutShort;
}

// The system dictionary the archive installs, judged as an install judges it: unpacked into a
// private folder, then loaded on trial by the engine. Only a bundle the command line or the
// environment names is checked at all, so the build's own costs nothing here.
std::optional<std::string> archivedDictionaryFault(const fs::path& archive) {
  const std::string its = "its datfile.zip";
  constexpr std::string_view kDictionary = "dict_pinyin.dat";
  std::vector<std::string> names;
  {
    FileBytes bytes(archive, FileManager::fileSize(archive).value_or(0));
    zipFault(bytes, &names);
  }
  if (std::find(names.begin(), names.end(), kDictionary) == names.end())
    return its + " holds no " + std::string(kDictionary);
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "pavona-bundle-check-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;  // nothing to judge it in
  const fs::path folder = pattern;
  std::optional<std::string> why;
  KLExtractOptions options;
  options.logFailures = false;
  options.check = [&](std::string_view name, const fs::path& file) {
    if (name != kDictionary) return true;
    std::error_code sizeError;
    if (fs::file_size(file, sizeError) == 0) {
      why = its + " holds an empty " + std::string(kDictionary);
    } else if (!KLEngineDecoder::checkSystemDictionary(file.string())) {
      why = its + " holds a " + std::string(kDictionary) + " that is not a dictionary";
    }
    return !why;
  };
  if (!KLResourceManager::extractArchive(archive, folder, options) && !why)
    why = its + " does not unpack";
  fs::remove_all(folder, ec);
  return why;
}

// A database is whole pages, as many as its header counts when the count is current.
Fault databaseFault(FileBytes& file) {
  const std::string head = file.head(100);
  if (!head.starts_with(std::string_view("SQLite format 3\0", 16))) return Fault::NotOfItsKind;
  if (head.size() < 100) return Fault::CutShort;
  std::uint64_t page = bigEndian(head, 16, 2);
  if (page == 1) page = 65536;
  if (page < 512 || (page & (page - 1)) != 0) return Fault::NotOfItsKind;
  if (file.size() % page != 0) return Fault::CutShort;
  const bool countCurrent = head.compare(24, 4, head, 92, 4) == 0;
  if (countCurrent && file.size() < bigEndian(head, 28, 4) * page) return Fault::CutShort;
  return Fault::None;
}

// A binary property list ends with a trailer that places its offset table before it; an XML
// one with its closing tag.
Fault propertyListFault(FileBytes& file) {
  const std::string head = file.head(8);
  if (head.starts_with("bplist00")) {
    constexpr std::size_t kTrailerBytes = 32;
    if (file.size() < 8 + kTrailerBytes) return Fault::CutShort;
    const std::string trailer = file.tail(kTrailerBytes);
    if (trailer.size() < kTrailerBytes) return Fault::CutShort;
    const std::uint64_t offsetBytes = static_cast<unsigned char>(trailer[6]);
    const std::uint64_t referenceBytes = static_cast<unsigned char>(trailer[7]);
    const std::uint64_t objects = bigEndian(trailer, 8, 8);
    const std::uint64_t tableAt = bigEndian(trailer, 24, 8);
    const std::uint64_t tableEnd = file.size() - kTrailerBytes;
    const bool fits = offsetBytes >= 1 && offsetBytes <= 8 && referenceBytes >= 1 &&
                      referenceBytes <= 8 && objects >= 1 && tableAt >= 8 && tableAt < tableEnd &&
                      objects <= (tableEnd - tableAt) / offsetBytes;
    return fits ? Fault::None : Fault::CutShort;
  }
  if (head.starts_with("<?xml") || head.starts_with("<plist")) {
    return trimmedEnd(file.tail(64)).ends_with("</plist>") ? Fault::None : Fault::CutShort;
  }
  return Fault::NotOfItsKind;
}

// A PNG ends with its end chunk.
Fault pictureFault(FileBytes& file) {
  if (!file.head(8).starts_with("\x89PNG")) return Fault::NotOfItsKind;
  constexpr std::string_view kEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  return file.tail(kEnd.size()) == kEnd ? Fault::None : Fault::CutShort;
}

// The engine's user dictionary: its version first, and last the counts that give its size
// (the version, the lemmas, 12 bytes of orders and scores per lemma, 4 per synced one, then
// the 36 bytes of counts).
Fault userDictionaryFault(FileBytes& file) {
  constexpr std::uint64_t kVersion = 0x0ABCDEF0;
  constexpr std::size_t kInfoBytes = 36;
  const std::string head = file.head(4);
  if (head.size() < 4 || littleEndian(head, 0, 4) != kVersion) return Fault::NotOfItsKind;
  if (file.size() < 4 + kInfoBytes) return Fault::CutShort;
  const std::string info = file.tail(kInfoBytes);
  if (info.size() < kInfoBytes) return Fault::CutShort;
  const std::uint64_t lemmas = littleEndian(info, 12, 4);
  const std::uint64_t lemmaBytes = littleEndian(info, 16, 4);
  const std::uint64_t synced = littleEndian(info, 28, 4);
  return file.size() == 4 + kInfoBytes + lemmaBytes + 12 * lemmas + 4 * synced ? Fault::None
                                                                               : Fault::CutShort;
}

// The keypad's frequencies: a count of syllables and their 20-byte records, then a count of
// pairs and their 12-byte records.
Fault frequencyTableFault(FileBytes& file) {
  const std::string head = file.head(4);
  if (head.size() < 4) return Fault::CutShort;
  const std::uint64_t syllables = littleEndian(head, 0, 4);
  if (syllables == 0 || syllables > 1024) return Fault::NotOfItsKind;
  const std::uint64_t pairsAt = 4 + 20 * syllables;
  const std::string count = file.at(pairsAt, 4);
  if (count.size() < 4) return Fault::CutShort;
  return file.size() >= pairsAt + 4 + 12 * littleEndian(count, 0, 4) ? Fault::None
                                                                     : Fault::CutShort;
}

// What is wrong with one file, or nothing.
std::optional<std::string> fault(const fs::path& folder, std::string_view name, Kind kind) {
  const fs::path file = folder / name;
  const FileKind found = FileManager::kindOf(file);
  // A link in a bundle is followed: the folder is the user's to arrange.
  const bool regular =
      found == FileKind::File || (found == FileKind::Link && fs::is_regular_file(file));
  const std::string its = "its " + std::string(name);
  if (found == FileKind::Missing) return "it has no " + std::string(name);
  if (!regular) return its + " is " + std::string(FileManager::describe(found));
  const std::uint64_t size = FileManager::fileSize(file).value_or(0);
  if (size == 0) return its + " is empty";
  FileBytes bytes(file, size);
  Fault what = Fault::None;
  std::string kindName;
  switch (kind) {
    case Kind::Zip:
      what = zipFault(bytes);
      kindName = "a zip archive";
      break;
    case Kind::Database:
      what = databaseFault(bytes);
      kindName = "a database";
      break;
    case Kind::PropertyList:
      what = propertyListFault(bytes);
      kindName = "a property list";
      break;
    case Kind::Picture:
      what = pictureFault(bytes);
      kindName = "a picture";
      break;
    case Kind::UserDictionary:
      what = userDictionaryFault(bytes);
      kindName = "a user dictionary";
      break;
    case Kind::FrequencyTable:
      what = frequencyTableFault(bytes);
      kindName = "a table of syllable frequencies";
      break;
    case Kind::GlyphTable:
      // 94 rows of 94 places, 24 bytes each.
      what = size >= 94 * 94 * 24 ? Fault::None : Fault::CutShort;
      break;
    case Kind::HanziTable:
      what = !bytes.head(HanziToPinyin::kTag.size() + 1)
                     .starts_with(std::string(HanziToPinyin::kTag) + "\t")
                 ? Fault::NotOfItsKind
             : bytes.tail(1) == "\n" ? Fault::None
                                     : Fault::CutShort;
      kindName = "a table of hanzi and pinyin";
      break;
    case Kind::Page:
      what = trimmedEnd(bytes.tail(64)).ends_with("</html>") ? Fault::None : Fault::CutShort;
      break;
  }
  if (kind == Kind::Zip && what == Fault::None) return archivedDictionaryFault(file);
  switch (what) {
    case Fault::None:
      return std::nullopt;
    case Fault::NotOfItsKind:
      return its + " is not " + kindName;
    case Fault::CutShort:
      return its + " is cut short";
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
