#pragma once
// The engine's one decoder as both search objects see it, and the text rules at the
// engine boundary. Every function takes the engine lock itself (it is recursive, so
// a caller may already hold it).
//
// This class is the decoder's one owner: search objects open it and search with it, but
// their destruction never closes it. It is closed by `close` or, at the latest, once at
// exit, before the engine's own process-wide state is destroyed; after that nothing opens
// or closes it again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavona {

class KLEngineDecoder {
 public:
  /// Opens the decoder on the resource manager's "dict_pinyin.dat" and "usr_dict.dat";
  /// an open decoder is closed first, which writes its user dictionary back (what cannot be
  /// written is taken in again by the new one). True when the decoder is ready.
  static bool open();
  /// When no decoder is ready, opens it again if the system dictionary now exists and
  /// differs from the file of the last failed open (the data install may have finished
  /// after the first open; a damaged file is not reloaded at every keystroke). The
  /// result of that open, or nothing when none was tried.
  static std::optional<bool> retryOpen();
  /// Whether the engine's own loader accepts `path` as a system dictionary. A ready decoder
  /// is closed for the check and opened again on the working files, so it stays as it was;
  /// no user dictionary takes part in the check.
  static bool checkSystemDictionary(const std::string& path);
  /// Writes what the user dictionary learned, the decoder staying open: what cannot be written
  /// (a full disk, a lock another program holds) stays in memory for the next save and is
  /// said once, where closing would drop it. Without a ready decoder, opens one. True when a
  /// decoder is ready.
  static bool saveLearned();
  /// Closes the decoder (its user dictionary is written back); nothing when it is not open,
  /// so closing twice is harmless.
  static void close();
  /// Closes the decoder for good: later opens fail and closes do nothing. Runs by itself at
  /// exit, before static destruction reaches the engine.
  static void shutdown();
  static bool isShutDown();
  static bool isReady();
  /// Teaches the user dictionary a phrase chosen on the keypad as the 26-key panel teaches it
  /// from its letters (`pinyin`, syllables joined by "'"): both panels then offer it. A phrase
  /// the engine already gives first is not learned again. False without a ready decoder or
  /// when the engine does not spell the phrase so.
  static bool learnPhrase(const std::string& hanzi, const std::string& pinyin);
  /// The engine's syllable starts (letter offsets into its pinyin) followed by the end
  /// of the last syllable; empty without a decoder.
  static std::vector<int32_t> splStartPositions();
};

/// Text at the engine interface.
namespace KLEngineText {

/// Units before the first zero unit; 0 for a null buffer.
std::size_t unistrlen(const char16_t* units);

/// The zero-terminated engine text as UTF-8; nothing for a null buffer or for text that
/// is not well-formed UTF-16 (a lone surrogate).
std::optional<std::string> toUtf8(const char16_t* units);

/// The engine reads 8-bit text as ASCII: only such strings may be passed to it.
bool isAscii(std::string_view text);

}  // namespace KLEngineText

}  // namespace pavona
