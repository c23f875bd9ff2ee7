#pragma once
// The keyboard's one shared object for what is read from the bundle or from the
// keyboard's own documents directory: data-file paths and the install of the
// shipped data, the pinyin tables and conversions, and the full-access test.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pavona {

/// One entry of the syllable table: a syllable and the keypad digits of its letters.
struct KLSyllableDigits {
  std::string syllable;
  std::string digits;
  bool operator==(const KLSyllableDigits&) const = default;
};

/// Initial letter ("a" ... "z") -> its syllables in table order.
using KLPinyinNumbers = std::map<std::string, std::vector<KLSyllableDigits>, std::less<>>;
/// Keypad digit 2 ... 9 -> the letters of that key, one-letter strings in key order.
using KLNumberChars = std::map<int, std::vector<std::string>>;

class KLResourceManager {
 public:
  /// The one instance, created on the first call (safe from several threads at once).
  static std::shared_ptr<KLResourceManager> sharedManager();
  /// Tests: replaces the shared instance; nullptr makes the next call create a fresh
  /// one (which takes its paths from the home folder current at that moment).
  static void setSharedManager(std::shared_ptr<KLResourceManager> manager);

  /// Runs setPathforDbs.
  KLResourceManager();

  // ---- Data files and install -------------------------------------------------------

  /// Sets the four paths to the documents directory joined with the file names.
  void setPathforDbs();
  /// "usr_dict.dat": the engine's user dictionary. Thread-safe, like every path getter.
  std::string userDictPath() const;
  /// "dict_pinyin.dat": the system dictionary, extracted from the bundle's "datfile.zip".
  std::string pinyinDictPath() const;
  /// "number_frequency.db": the nine-key frequency database (read only).
  std::string numberPinyinDBPath() const;
  /// "first_letter_cache": installed, read by nothing in the live keyboard.
  std::string firstKeyCachePath() const;
  void setUserDictPath(std::string path);
  void setPinyinDictPath(std::string path);
  void setNumberPinyinDBPath(std::string path);
  void setFirstKeyCachePath(std::string path);

  /// True when the stored data version ("dat_vison" in the standard settings) equals the
  /// bundle's short version and both "usr_dict.dat" and "dict_pinyin.dat" exist.
  /// Cheap: asked every time the keyboard view is shown.
  bool isDateNew() const;
  /// The install: copies the missing seed files from the bundle and extracts the archive
  /// when the system dictionary is missing or the version changed. Blocking; run it off
  /// the main thread. Failures are logged; the next isDateNew tells the caller.
  void transferResources();
  /// Copies a bundle file atomically (temporary name beside `to`, then rename): `to`
  /// either appears complete or not at all. A missing source logs "originURL is NULL".
  static bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to);
  /// Extracts every plain-named entry of a zip archive into `folder`, each through a
  /// temporary file renamed on success; entries with a path ("/", "\\", "..", absolute)
  /// are skipped and logged. False when the archive cannot be read or an entry fails.
  static bool extractArchive(const std::filesystem::path& archive,
                             const std::filesystem::path& folder);

  // ---- Pinyin tables and conversions ---------------------------------------------------

  /// The syllable table from the bundle's "pinyin_number.plist", loaded on the first call;
  /// nullptr while the resource is missing or unreadable (the next call tries again).
  std::shared_ptr<const KLPinyinNumbers> pinyinNumbers();
  /// Keypad letters: 2 abc, 3 def, 4 ghi, 5 jkl, 6 mno, 7 pqrs, 8 tuv, 9 wxyz.
  static const KLNumberChars& numberChars();
  /// The polyphone corrections: whole word -> pinyin (216 entries).
  static const std::unordered_map<std::string, std::string>& duoyinziWhiteList();
  /// The pinyin of a word: the correction list for the whole word, else the converter
  /// (one reading per character, "'" between syllables, no trailing "'").
  std::string pinyinOfHanzi(std::string_view word);
  /// Every reading of a word, syllables joined by "'" (the corrections are not used).
  std::vector<std::string> pinyinArrayOfHanzi(std::string_view word);
  /// Keypad digits of the letters a-z; any other character adds nothing.
  static std::string numberOfPinyin(std::string_view letters);
  /// Answers false for every argument (the segmentation tree has its own test).
  static bool isAPinyin(std::string_view) { return false; }

  // ---- Full access -----------------------------------------------------------------------

  /// True when the app group's shared container can be listed; asked afresh every call.
  static bool isOpenAccessGranted();

 private:
  mutable std::mutex pathsMutex_;
  std::string userDictPath_;
  std::string pinyinDictPath_;
  std::string numberPinyinDBPath_;
  std::string firstKeyCachePath_;

  std::mutex tablesMutex_;
  std::shared_ptr<const KLPinyinNumbers> pinyinNumbers_;
};

}  // namespace pavona
