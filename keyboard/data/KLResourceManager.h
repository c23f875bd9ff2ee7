#pragma once
// The keyboard's one shared object for what is read from the bundle or from the
// keyboard's own documents directory: data-file paths and the install of the
// shipped data, the pinyin tables and conversions, and the full-access test.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace pavona {

/// How a skin image stretches; the insets are computed from the image's own size.
enum class KLCapInsets {
  None,           // a plain image
  HalfMinusOne,   // every edge: half the width or height minus 1
  LeftRightOnly,  // left and right half the width minus 1; top and bottom 0
  LandFirst,      // top 40, bottom height - 39.5, left and right half the width minus 1
  IPadLogo,       // top 50, bottom 5, left and right half the width minus 1
  Four,           // 4 on every edge
};

// Every skin image: getter, setter, bundle image name, how it stretches.
#define PAVONA_KL_SKIN_IMAGES(X)                                                                  \
  X(candidateBackImage, setCandidateBackImage, "candidate_back", HalfMinusOne)                    \
  X(candidateSixBackImage, setCandidateSixBackImage, "candidate_six_back", LeftRightOnly)         \
  X(candidateSixPlusBackImage, setCandidateSixPlusBackImage, "candidate_six_plus_back",           \
    LeftRightOnly)                                                                                \
  X(candidateiPadSelectBackImage, setCandidateiPadSelectBackImage, "candidate_ipad_select",       \
    HalfMinusOne)                                                                                 \
  X(candidateiPadSelectRightBackImage, setCandidateiPadSelectRightBackImage,                      \
    "right_candidate_ipad_back", HalfMinusOne)                                                    \
  X(candidateSingleLineBack, setCandidateSingleLineBack, "candidate_back_single", HalfMinusOne)   \
  X(candidateBackImageMore, setCandidateBackImageMore, "candidate_push_btn", None)                \
  X(candidateBackImageHighlight, setCandidateBackImageHighlight, "candidate_back_press",          \
    HalfMinusOne)                                                                                 \
  X(candidateExpandBack, setCandidateExpandBack, "candidate_expand_back", HalfMinusOne)           \
  X(buttonWhiteBackground, setButtonWhiteBackground, "nine_letter_background", HalfMinusOne)      \
  X(buttonGrayBackground, setButtonGrayBackground, "nine_option_background", HalfMinusOne)        \
  X(sendImageBack, setSendImageBack, "qwerty_send", HalfMinusOne)                                 \
  X(verticalCandidateBackImageHighlight, setVerticalCandidateBackImageHighlight,                  \
    "nine_letter_background_highlighted", HalfMinusOne)                                           \
  X(firstCandidateBack, setFirstCandidateBack, "first_back", HalfMinusOne)                        \
  X(firstSixCandidateBack, setFirstSixCandidateBack, "first_six_back", HalfMinusOne)              \
  X(firstSixPlusCandidateBack, setFirstSixPlusCandidateBack, "first_six_plus_back", HalfMinusOne) \
  X(firstLandCandidateBack, setFirstLandCandidateBack, "land_first_back", LandFirst)              \
  X(iPadLogoCandidateBack, setIPadLogoCandidateBack, "first_candidate_ipad", IPadLogo)            \
  X(iPadLogoCandidateBackHighlighted, setIPadLogoCandidateBackHighlighted,                        \
    "first_candidate_ipad_press", LeftRightOnly)                                                  \
  X(firstCandidateBackHightlight, setFirstCandidateBackHightlight, "first_back_press",            \
    HalfMinusOne)                                                                                 \
  X(candidateExpandImage, setCandidateExpandImage, "candidate_expand", None)                      \
  X(candidateShrinkImage, setCandidateShrinkImage, "candidate_return", None)                      \
  X(expandButtonBackground, setExpandButtonBackground, "expand_back", HalfMinusOne)               \
  X(expandButtonBackgroundPlus, setExpandButtonBackgroundPlus, "expand_back_plus", HalfMinusOne)  \
  X(expandButtonBackgroundRight, setExpandButtonBackgroundRight, "expand_right_back",             \
    HalfMinusOne)                                                                                 \
  X(deleteNormal, setDeleteNormal, "delete_nine_normal", None)                                    \
  X(deleteHighlighted, setDeleteHighlighted, "delete_nine_highlighted", None)                     \
  X(promotionIcon, setPromotionIcon, "promotion", HalfMinusOne)                                   \
  X(promotionDownIcon, setPromotionDownIcon, "promotion_down", HalfMinusOne)                      \
  X(emojiAlertViewBg, setEmojiAlertViewBg, "emoji_nonet_bg", Four)                                \
  X(promotionLabelImage, setPromotionLabelImage, "promotion_content_backImage", HalfMinusOne)     \
  X(promotionWordImage, setPromotionWordImage, "promotion_word", HalfMinusOne)                    \
  X(settingImage, setSettingImage, "setting", None)                                               \
  X(settingImagePressed, setSettingImagePressed, "setting_press", None)                           \
  X(dismissKeyboardImage, setDismissKeyboardImage, "close_keyboard", None)                        \
  X(dismissKeyboardImagePressed, setDismissKeyboardImagePressed, "close_keyboard_press", None)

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

/// What one extraction of the data archive may do. The archive ships one system
/// dictionary of a few megabytes: an entry far bigger is damaged or hostile.
struct KLExtractOptions {
  /// The entries installed; any other entry is skipped and logged.
  std::vector<std::string> names = {"dict_pinyin.dat"};
  std::uintmax_t maxEntryBytes = std::uintmax_t{64} << 20;
  std::uintmax_t maxTotalBytes = std::uintmax_t{128} << 20;
  /// Free bytes in a folder; the file system's own figure when not set.
  std::function<std::uintmax_t(const std::filesystem::path&)> freeSpace;
  /// Failures are logged as warnings; off, they go to the info level (the caller says it).
  bool logFailures = true;
  /// Checks an extracted entry (its name, the file holding it) before anything is replaced;
  /// when not set, "dict_pinyin.dat" must load in the engine.
  std::function<bool(std::string_view name, const std::filesystem::path& file)> check;
  /// Asked before each entry and each chunk of one: true gives the extraction up, nothing
  /// changed, quietly (the program ends).
  std::function<bool()> stop;
};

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
  /// the main thread. One install runs at a time (across processes too): it waits for one of
  /// another thread or process, and does nothing when called from inside one on its own
  /// thread, nor when another program's install holds the lock for longer than two seconds (one
  /// stopped or hung): then, said in one line, the files in place are used and the bundle's
  /// copies of the shipped files that are not (installDeferred), the user dictionary starts in
  /// the home, and a later start installs; this process does not wait for the lock again. It first
  /// clears the temporaries of installs that were killed. Failures are logged; the next isDateNew
  /// tells the caller. Once `stop` says so (by default: once the program is asked to end,
  /// platform::Termination), asked between files and between chunks of one, it stops there,
  /// quietly, leaving what an interrupted install leaves: the next install finishes it.
  void transferResources(const std::function<bool()>& stop = {});
  /// Whether the last transferResources left the install to a later start because another
  /// program's install held the lock: a system dictionary that is not in place yet is then
  /// read from the bundle, quietly.
  bool installDeferred() const { return installDeferred_; }
  /// Installs a shipped data file of the documents directory ("dict_pinyin.dat" or
  /// "number_frequency.db") again from the bundle, for one that does not load: all or nothing,
  /// as the install does. A folder, a link or a special file in its place is kept aside first
  /// (FileManager::setAside). Whether it was installed, said in one line naming the cause;
  /// nothing, at once, while an install runs on any thread, this one included (that may put
  /// the file in place itself; its temporaries are left alone), and once the program is asked
  /// to end (the next start installs). False, quietly, when the name
  /// is not such a file or the bundle's copy cannot be installed.
  std::optional<bool> installAgain(std::string_view name);
  /// For a shipped file of the documents directory ("dict_pinyin.dat", "number_frequency.db")
  /// that may not be read: the bundle's own copy, read in place while the file is left as it
  /// is (said once for each file). Nothing when the file can be read or is not there.
  static std::optional<std::filesystem::path> bundleCopyForUnreadable(std::string_view name);
  /// Keeps a damaged file of the documents directory aside (FileManager::setAside) under the
  /// install lock, so that no install puts a file in its place between the check and the move:
  /// only when it is still the file that was judged. Waits a moment at most for an install
  /// that runs; nothing (logged at info) when it still runs. `byFile`: see
  /// FileManager::setAside.
  static std::optional<std::filesystem::path> setAside(const std::filesystem::path& path,
                                                       const platform::FileIdentity& judged,
                                                       bool byFile = false);
  /// Whether an install of another thread or program holds the install lock of `folder` now
  /// (a setAside that gave nothing may have met it).
  static bool installRunning(const std::filesystem::path& folder);
  /// Runs `work` under the install lock of the documents directory `folder`, as setAside does
  /// (for a judgement, a move and what takes the file's place, all before any other process
  /// looks). False, with `work` not run, when an install still runs after a moment.
  static bool underInstallLock(const std::filesystem::path& folder,
                               const std::function<void()>& work);
  /// Copies a bundle file through its one temporary beside `to`, then renames it: `to`
  /// either appears complete or not at all. A missing source logs "originURL is NULL".
  /// A failed copy is logged unless `quiet` (the caller says it); one given up because `stop`
  /// said so (asked before each chunk) is not.
  static bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       bool quiet = false, const std::function<bool()>& stop = {});
  /// As copyFile, but only where nothing stands at `to` yet: a file another program put there
  /// first (and what it has written into it since) is kept, and that is a success too.
  static bool seedFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       const std::function<bool()>& stop = {});
  /// Installs the entries `options.names` of a zip archive into `folder`, all or nothing:
  /// each is bounded in size, written to its temporary and checked; only when every one
  /// succeeded are they renamed into place. Any other entry is skipped and logged. False,
  /// with nothing changed, when the archive cannot be read, lacks a listed entry, unpacks
  /// beyond the bounds or the free space, or an entry fails or is not accepted.
  static bool extractArchive(const std::filesystem::path& archive,
                             const std::filesystem::path& folder,
                             const KLExtractOptions& options = {});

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

  // ---- Skin images and fonts ---------------------------------------------------------------

  // One getter per image: the first call loads the bundle image and makes it stretch as
  // the table says; later calls return the same object. Nothing is stored while the
  // bundle lacks the image (nullptr; the next call tries again). The setters replace the
  // cached image; nullptr makes the next getter load it again.
#define PAVONA_KL_DECLARE_IMAGE(getter, setter, file, insets) \
  platform::ImagePtr getter();                                \
  void setter(platform::ImagePtr image);
  PAVONA_KL_SKIN_IMAGES(PAVONA_KL_DECLARE_IMAGE)
#undef PAVONA_KL_DECLARE_IMAGE

  /// The insets of a kind for an image of the given size (points).
  static platform::EdgeInsets capInsets(KLCapInsets kind, double width, double height);

  /// Key-title fonts: "HelveticaNeue-Light" at 17 and 16 points; made once.
  std::shared_ptr<const platform::Font> bigFont();
  std::shared_ptr<const platform::Font> smallFont();
  void setBigFont(std::shared_ptr<const platform::Font> font);
  void setSmallFont(std::shared_ptr<const platform::Font> font);

  // ---- Full access -----------------------------------------------------------------------

  /// True when the app group's shared container can be listed (the keyboard has full
  /// access); asked afresh every call, from any thread.
  static bool isOpenAccessGranted();

 private:
  mutable std::mutex pathsMutex_;
  std::atomic<bool> installDeferred_{false};
  std::string userDictPath_;
  std::string pinyinDictPath_;
  std::string numberPinyinDBPath_;
  std::string firstKeyCachePath_;

  std::mutex tablesMutex_;
  std::shared_ptr<const KLPinyinNumbers> pinyinNumbers_;

#define PAVONA_KL_IMAGE_SLOT(getter, setter, file, insets) getter,
  enum class ImageSlot { PAVONA_KL_SKIN_IMAGES(PAVONA_KL_IMAGE_SLOT) Count };
#undef PAVONA_KL_IMAGE_SLOT
  platform::ImagePtr image(ImageSlot slot, std::string_view file, KLCapInsets kind);
  void setImage(ImageSlot slot, platform::ImagePtr image);

  std::mutex imagesMutex_;
  platform::ImagePtr images_[static_cast<size_t>(ImageSlot::Count)];
  std::shared_ptr<const platform::Font> bigFont_;
  std::shared_ptr<const platform::Font> smallFont_;
};

}  // namespace pavona
