#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "platform/WorkGroup.h"

namespace pavona {

namespace platform {
class DispatchQueue;
}

/// One word to learn: the row handed to insertDataToWordList.
struct KLUserWordRow {
  std::string hanzi;                       // "hanzi": the committed phrase or contact entry
  std::int64_t count = 1;                  // "count": given when the row is created
  std::string pingyin;                     // "pingyin": the look-up key
  std::int64_t position = -1;              // "position"
  double time = 0;                         // "time": seconds since 1970
  std::optional<std::string> pingyinshow;  // "pingyinshow": stored as "" when absent
  std::optional<KLWordDataType> datatype;  // "datatype": stored as 0 when absent
};

/// The user word store: committed phrases per board (0 the 26-key panel, 1 the nine-key
/// panel) and imported contacts, with use counts, in "user_word.sqlite" (table `word`).
/// Class operations; every statement runs on one serial queue and each operation returns
/// when its statements have run, so any thread may call. Typed words and contacts are
/// logged at debug level only.
class KLUserDictOperate {
 public:
  /// The store's serial queue (created once), after copying the seed database when
  /// "user_word.sqlite" is missing; nullptr when the seed cannot be copied.
  static std::shared_ptr<platform::DispatchQueue> dataBase();

  /// Learns one word on a board: +1 on the row with the same hanzi and board, or a new row.
  /// Adds the columns `pingyinshow` and `datatype` to an older table first. While another
  /// program holds the store the word is kept (in memory and in a journal of this program's
  /// own) and written once the store is free, or by the next program to open the store when
  /// this one ends first; the caller never waits for the holder. True when the word is
  /// learned or kept; false when the store refuses it for good (none, or read only).
  static bool insertDataToWordList(const KLUserWordRow& row, int boardType);

  /// Opens the store and readies its word look-up, so that the first keystroke does not
  /// wait for them.
  static void warmUp();

  /// The stored words with that key on that board, highest count first, then newest.
  /// On board 0 contact rows (data types 1 and 2), whose key has no "'", are also found
  /// under the spelled key: "zhang'san" finds the contact stored under "zhangsan".
  static std::vector<std::shared_ptr<KLNineKeyWord>> getWordArrayByPingyin(const std::string& key,
                                                                           int boardType);
  /// The typed words (no contacts) learned on a board, hanzi and key, oldest first.
  static std::vector<KLUserWordRow> learnedWords(int boardType);
  /// The hanzi of the best row with that key, data type and board; nothing when none.
  static std::optional<std::string> getHanziByPingyin(const std::string& key,
                                                      KLWordDataType dataType, int boardType);
  /// The contact entry of one person: like getHanziByPingyin, but only a row of that name
  /// counts (data type 1: the name itself; 2: the name followed by ":"). Several people
  /// share a key ("李雷" and "李磊" are both "lilei"), so the key alone may find another
  /// person's number.
  static std::optional<std::string> getContactEntry(const std::string& key, const std::string& name,
                                                    KLWordDataType dataType, int boardType);

  /// 26-key merge: the stored words for the key move to the front of the list (contact
  /// rows with phone numbers only remove their twin), then the time candidate for
  /// "shi'jian"/"s'j" or the date candidate for "ri'qi"/"r'q" goes to index 1. An empty
  /// list comes back unchanged. Returns the same list.
  static KLCandidateListRef insertUserDictionaryWord(KLCandidateListRef list,
                                                     const std::string& key, int boardType);
  /// Nine-key merge of the stored board-1 words for the digits (each marked full pinyin,
  /// position -1, numberChar the digits); while a pinyin is fixed no stored word is merged,
  /// since a whole stored phrase would follow the hanzi already chosen. Then the time
  /// candidate for "7445426" or the date candidate for "7474".
  static KLCandidateListRef insertUserDictionaryWordToKLWord(
      KLCandidateListRef list, const std::string& digits,
      const std::optional<std::string>& fixedPinyin);
  /// The same merge for a list of other elements; stored words are inserted as read.
  static KLCandidateListRef insertUserDictionaryWord(KLCandidateListRef list,
                                                     const std::string& digits,
                                                     const std::optional<std::string>& fixedPinyin);

  /// Uploads the typed words (never contacts) learned after `since` (all when nothing) as a
  /// text file to the server base (platform::HttpClient::baseURL) followed by
  /// "/v1/word/upload.do?uid=" and the device identifier. Success (a 2xx reply) deletes the
  /// file and stores the upload time under "user_word_update"; a failure keeps both for the
  /// next try. The upload belongs to `work` and to the home in use now: once the group has
  /// stopped, the home was replaced or the program ends, its exchange stops (its helper
  /// killed), nothing is stored and `done` is not called. `done`, when given, hears the
  /// outcome (false also when there was nothing to send, an upload is already running or the
  /// exchange was refused); it runs on the main run loop, or before this returns when no
  /// request was made.
  /// Standard store: when the learned words were last uploaded.
  static constexpr const char* kUpdateKey = "user_word_update";
  static void invertWordListToFileFromTime(std::optional<double> since,
                                           const platform::WorkGroup& work,
                                           std::function<void(bool)> done = nullptr);

  /// Deletes every row of that hanzi. Like a learning, in order with the learnings: while
  /// another program holds the store the removal is kept and made once it is free (a word
  /// learned and then removed meanwhile ends removed, one removed and learned again ends
  /// stored). True when removed or kept; false when the store refuses it for good.
  static bool removeDataFromWordList(const std::string& hanzi);
  /// Deletes every contact row (data types 1 and 2); kept like a removal of a word.
  static bool removeAdressList();

  /// A random identifier made on first use and kept in the keyboard's own settings.
  static std::string deviceIdentifier();
};

}  // namespace pavona
