#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "platform/HttpClient.h"
#include "platform/PlistValue.h"

namespace pavona {

/// What differs between the list updates of the text pictures and the emoji strings.
struct KLEmojiListPack {
  std::string listFile;             // in the documents directory
  std::string path;                 // server path
  std::string unlockFlag;           // app-group key set by the share page
  std::vector<std::string> groups;  // members of the list file that hold items
  std::string itemMap;              // a group's identifier -> item member
  bool groupByTag = false;          // a reply item's "tag" names its group (else groups[0])
  bool removeTag = false;           // the stored item loses its "tag"
  bool logFailures = false;         // "update emoji image error: ..."
  bool logKeys = false;             // the keys before and after sorting, at debug level

  /// "EmojiImage_New.plist", "/v1/emoji/hua.do", "emojiimage", six groups, "images".
  static const KLEmojiListPack& textPictures();
  /// "EmojiString_New.plist", "/v1/emoji/chuan.do", "emojistring", "emoji", "strings".
  static const KLEmojiListPack& emojiStrings();
};

/// The read-unlock-request-merge-write cycle of a list file. The file carries "status"
/// ("unlocked" once the pack is), "since" (sent back to the server) and its groups, each
/// with "keys" (identifiers, newest first) and the item map. Every write replaces the whole
/// file atomically; nothing that the server sends can crash the update or lose a stored item:
/// a reply that is not a JSON object, items with no or an empty "id", contents that are empty
/// or not Base64 of UTF-8 text, texts holding a character a property list cannot (NUL and
/// other control characters) and items of unknown groups are skipped, and JSON nulls are
/// dropped. A list does not grow without bound: a group keeps its
/// newest kMaxGroupItems items, and one reply merges at most that many per group.
class KLEmojiListUpdate {
 public:
  using Dictionary = platform::PlistValue::Dictionary;

  /// Items a group keeps: some forty screens of the text-picture or emoji-string page.
  static constexpr std::size_t kMaxGroupItems = 200;

  /// The whole update, for the job's home; call it on a background queue. Reads the list,
  /// applies the pack's unlock flag (writing the list at once), sends the request and merges
  /// the reply on the main run loop. A missing or unreadable list sends nothing; once the
  /// job is no longer wanted nothing more is read, sent or written. `done` runs once the
  /// update is over (on the main loop after a reply; at once when nothing was sent), not when
  /// the update was dropped.
  static void run(const KLEmojiListPack& pack, const KLEmojiUpdateJob& job,
                  std::function<void()> done = {});
  /// The same for the current home, as work of `work` alone.
  static void run(const KLEmojiListPack& pack, const platform::WorkGroup& work,
                  std::function<void()> done = {});

  static std::filesystem::path listPath(const KLEmojiListPack& pack);
  /// With full access and the app-group flag set, marks the pack and every item unlocked.
  /// True when the list changed.
  static bool unlock(Dictionary& list, const KLEmojiListPack& pack);
  /// The value with JSON nulls dropped at any depth: a property list has no null.
  static platform::PlistValue withoutNulls(const platform::PlistValue& value);
  /// The request's form fields: "since" as the list holds it, left out when it has none.
  static platform::HttpParams requestParams(const Dictionary& list);
  /// Merges a reply into the list. True when the list must be written (the reply held
  /// items); the "since" of the list is replaced only when the reply has one that a list
  /// can store. Items past
  /// the first kMaxGroupItems x (number of groups) of the reply are not looked at; afterwards
  /// each group is cut to its newest kMaxGroupItems. What of the reply was not stored, and
  /// why, is said in one warning line with counts, unless `say` is false (the same reply laid
  /// again over a list another program replaced meanwhile).
  static bool mergeReply(Dictionary& list, const KLEmojiModel& reply, const KLEmojiListPack& pack,
                         bool say = true);
  /// The same from the reply's text.
  static bool mergeReply(Dictionary& list, std::string_view text, const KLEmojiListPack& pack);
  /// Orders a group's "keys" by the items' "ctime" as text, greatest first (stable; items
  /// without a time go last).
  static void sortKeys(Dictionary& group, const KLEmojiListPack& pack);
  /// Cuts a group whose keys are sorted newest first to kMaxGroupItems: items that no key
  /// lists go first, then the oldest.
  static void trim(Dictionary& group, const KLEmojiListPack& pack);
};

}  // namespace pavona
