/*
 * Keeps an expression list file in step with the server. run reads the list, applies the pack's
 * unlock flag, posts the stored "since" and lays the reply over the file through
 * KLEmojiListFile::update. mergeReply walks the reply's items through mergeItem, which stores,
 * replaces or deletes each one and returns a Refusal that Refusals tallies into one warning line.
 * Afterwards sortKeys orders each group's keys by ctime and trim cuts the group, so trim depends
 * on sortKeys having run first. The change closures only edit the dictionary they are given, so
 * they can be laid again over a file another program replaced.
 */
#include "keyboard/expressions/KLEmojiListUpdate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <optional>
#include <set>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLEmojiListFile.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLHttpService.h"
#include "keyboard/ui/NSString+Additions.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SettingsStore.h"

namespace pavona {

using platform::Log;
using platform::PlistValue;

namespace {

constexpr const char* kArea = "expressions";
constexpr const char* kUnlocked = "unlocked";

// Null when the member is missing and create is false, or when it exists but is not a dictionary;
// create only adds a missing member and never replaces one of another kind.
PlistValue::Dictionary* dictionaryMember(PlistValue::Dictionary& owner, const std::string& key,
                                         bool create) {
  auto it = owner.find(key);
  if (it == owner.end()) {
    if (!create) return nullptr;
    it = owner.emplace(key, PlistValue::Dictionary{}).first;
  }
  return it->second.dictionary();
}

// A missing or non-array "keys" becomes an empty array, so callers always get an array to edit; a
// malformed one is dropped.
PlistValue::Array& keysOf(PlistValue::Dictionary& group) {
  auto& keys = group["keys"];
  if (keys.array() == nullptr) keys = PlistValue::Array{};
  return *keys.array();
}

// Keys are matched by their described text, so for eid "17" both the key 17 and the key "17" are
// removed.
void removeKey(PlistValue::Array& keys, const std::string& eid) {
  std::erase_if(keys,
                [&](const PlistValue& key) { return KLEmojiItemModel::describe(key) == eid; });
}

void logKeys(const char* prefix, const PlistValue::Array& keys) {
  Log::debug(kArea, std::string(prefix) + ", " + platform::Json::serialize(keys));
}

// Why a reply item was not stored; the reply says it once for all its items.
enum class Refusal {
  kNone,
  kNotAnObject,
  kNoId,
  kBadId,
  kBadContent,
  kNoContent,
  kNotStorable,
  kCount
};

// Indexed by Refusal; the empty first entry stands for kNone, which log skips by starting at 1.
constexpr const char* kRefusalNames[] = {
    "",
    "that are not objects",
    "without an id",
    "with an id a list does not take (other than 1 to 64 letters, digits, '_' and '-')",
    "whose content is not Base64 of UTF-8 text",
    "without content",
    "holding a character a list cannot store",
};
// A Refusal added without a name here fails to compile instead of reading past the table.
static_assert(std::size(kRefusalNames) == static_cast<std::size_t>(Refusal::kCount));

// What a reply's refused items come to: counts by cause, and the first refused id to look for.
class Refusals {
 public:
  // Items past those a reply may merge: not looked at.
  void beyond(std::size_t count, std::size_t most) {
    // Example: 1300 items with a cap of 1200 record 100 beyond and 1200 as the cap named in the
    // line.
    beyond_ = count;
    most_ = most;
  }
  void add(Refusal why, const std::optional<std::string>& eid) {
    if (why == Refusal::kNone) return;
    ++total_;
    // Keeps the first non-empty id only; kNotAnObject items bring none.
    if (!firstId_ && eid && !eid->empty()) firstId_ = *eid;
    ++counts_[static_cast<std::size_t>(why)];
  }
  // One line for the whole reply, however many items it refused.
  void log(const KLEmojiListPack& pack, std::size_t items) const {
    // Example: 2 items without content plus 100 beyond, of 1300, give "102 of 1300 items not
    // stored (2 without content; 100 past the first 1200, ...)".
    if (total_ + beyond_ == 0) return;
    std::string line = "the reply for " + pack.listFile + ": " + std::to_string(total_ + beyond_) +
                       " of " + std::to_string(items) + " items not stored (";
    const char* separator = "";
    for (std::size_t i = 1; i < counts_.size(); ++i) {
      if (counts_[i] == 0) continue;
      line += separator + std::to_string(counts_[i]) + " " + kRefusalNames[i];
      separator = "; ";
    }
    if (beyond_ > 0)
      line += separator + std::to_string(beyond_) + " past the first " + std::to_string(most_) +
              ", which are all a reply merges";
    line += ")";
    if (firstId_) line += ", the first: item " + Log::escape(*firstId_, 80);
    Log::warning(kArea, line);
  }

 private:
  std::size_t total_ = 0;
  std::size_t beyond_ = 0;
  std::size_t most_ = 0;
  std::array<std::size_t, static_cast<std::size_t>(Refusal::kCount)> counts_{};
  std::optional<std::string> firstId_;
};

// Checks run in a fixed order: id, content, storability, then group, and the first one that fails
// names the refusal. Items whose group is not in the pack or not in the list, or whose item map is
// not a dictionary, return kNone and are dropped without being counted.
Refusal mergeItem(PlistValue::Dictionary& list, PlistValue::Dictionary item,
                  const KLEmojiItemModel& model, const KLEmojiListPack& pack) {
  const auto id = item.find("id");
  // An "id" that is present but neither text nor integer counts as a bad id; no "id" at all counts
  // as none.
  if (!model.eid && id != item.end()) return Refusal::kBadId;  // true, a real, an array...
  if (!model.eid || model.eid->empty()) return Refusal::kNoId;
  if (!KLEmojiItemModel::isAcceptableId(*model.eid)) return Refusal::kBadId;
  // A delete still needs a valid id, and its content, when present, must still decode.
  const bool remove = model.status == "delete";
  if (model.content) {
    auto text = NSStringAdditions::decodingBase64String(*model.content);
    if (!text) return Refusal::kBadContent;  // the stored item stays
    // The item is stored with its content decoded, replacing the reply's Base64.
    item["content"] = *text;
  }
  // Example: a non-delete item whose content decodes to "" is refused as without content.
  if (!remove && (!model.content || item["content"].asString().empty())) return Refusal::kNoContent;
  if (!platform::PropertyList::isStorable(PlistValue(item))) return Refusal::kNotStorable;

  // With groupByTag an item without "tag" looks for the group "", which matches no listed group
  // unless the pack lists "".
  const std::string groupName = pack.groupByTag ? model.tag.value_or("") : pack.groups.front();
  if (std::find(pack.groups.begin(), pack.groups.end(), groupName) == pack.groups.end())
    return Refusal::kNone;
  PlistValue::Dictionary* group = dictionaryMember(list, groupName, false);
  if (group == nullptr) return Refusal::kNone;
  // The tag goes only after the group is chosen, since model.tag was read from it.
  if (pack.removeTag) item.erase("tag");

  PlistValue::Dictionary* items = dictionaryMember(*group, pack.itemMap, true);
  PlistValue::Array& keys = keysOf(*group);
  if (items == nullptr)
    return Refusal::kNone;  // the item map is not a dictionary: leave the group alone
  // Deleting an id that is not stored changes nothing.
  if (remove) {
    items->erase(*model.eid);
    removeKey(keys, *model.eid);
    return Refusal::kNone;
  }
  // Once the pack is unlocked, new items arrive unlocked too; otherwise the item keeps the reply's
  // "lock".
  if (list["status"].asString() == kUnlocked) item["lock"] = kUnlocked;
  (*items)[*model.eid] = std::move(item);
  // Removing before appending keeps one key per id; the position is provisional, as sortKeys
  // reorders by ctime afterwards.
  removeKey(keys, *model.eid);
  keys.push_back(*model.eid);
  return Refusal::kNone;
}

}  // namespace

// Recursive copy: {"a": null, "b": [1, null]} becomes {"b": [1]}; other values are returned as
// they are.
PlistValue KLEmojiListUpdate::withoutNulls(const PlistValue& value) {
  if (const auto* dictionary = value.dictionary()) {
    PlistValue::Dictionary out;
    for (const auto& [key, member] : *dictionary) {
      if (!member.isNull()) out[key] = withoutNulls(member);
    }
    return out;
  }
  if (const auto* array = value.array()) {
    PlistValue::Array out;
    for (const auto& element : *array) {
      if (!element.isNull()) out.push_back(withoutNulls(element));
    }
    return out;
  }
  return value;
}

const KLEmojiListPack& KLEmojiListPack::textPictures() {
  // Built once on first call and shared; with groupByTag an item's tag must be one of these six
  // names.
  static const KLEmojiListPack pack{"EmojiImage_New.plist",
                                    "/v1/emoji/hua.do",
                                    "emojiimage",
                                    {"热门", "情感", "节日", "日常", "模板", "群聊"},
                                    "images",
                                    /*groupByTag=*/true,
                                    /*removeTag=*/true,
                                    /*logFailures=*/true,
                                    /*logKeys=*/false};
  return pack;
}

const KLEmojiListPack& KLEmojiListPack::emojiStrings() {
  // One group, so every item goes to "emoji" whatever its tag.
  static const KLEmojiListPack pack{
      "EmojiString_New.plist", "/v1/emoji/chuan.do", "emojistring", {"emoji"}, "strings",
      /*groupByTag=*/false,
      /*removeTag=*/false,
      /*logFailures=*/false,
      /*logKeys=*/true};
  return pack;
}

std::filesystem::path KLEmojiListUpdate::listPath(const KLEmojiListPack& pack) {
  return platform::FileManager::documentsDirectory() / pack.listFile;
}

bool KLEmojiListUpdate::unlock(Dictionary& list, const KLEmojiListPack& pack) {
  // Cheapest check first: an already unlocked list returns false without touching the app group.
  if (list["status"].asString() == kUnlocked) return false;
  if (!KLResourceManager::isOpenAccessGranted()) return false;
  auto group = platform::SettingsStore::appGroup();
  group->synchronize();  // the containing application sets the flag
  if (!group->boolForKey(pack.unlockFlag)) return false;
  list["status"] = kUnlocked;
  // Every dictionary item of every existing group gets lock "unlocked"; other item values are
  // skipped. True even when there are no groups, since "status" changed.
  for (const auto& name : pack.groups) {
    PlistValue::Dictionary* g = dictionaryMember(list, name, false);
    PlistValue::Dictionary* items = g ? dictionaryMember(*g, pack.itemMap, false) : nullptr;
    if (items == nullptr) continue;
    for (auto& [eid, item] : *items) {
      if (auto* fields = item.dictionary()) (*fields)["lock"] = kUnlocked;
    }
  }
  return true;
}

platform::HttpParams KLEmojiListUpdate::requestParams(const Dictionary& list) {
  // Example: a stored since of integer 1700000000 is sent as "1700000000"; an array or dictionary
  // since describes to none and no field is sent.
  auto it = list.find("since");
  if (it == list.end()) return {};
  auto since = KLEmojiItemModel::describe(it->second);
  if (!since) return {};
  return {{"since", *since}};
}

bool KLEmojiListUpdate::mergeReply(Dictionary& list, std::string_view text,
                                   const KLEmojiListPack& pack) {
  auto reply = KLEmojiModel::fromText(text);  // says why it refuses one
  // False when the text is not a readable JSON object; fromText has logged why.
  return reply && mergeReply(list, *reply, pack);
}

bool KLEmojiListUpdate::mergeReply(Dictionary& list, const KLEmojiModel& reply,
                                   const KLEmojiListPack& pack, bool say) {
  // Without an object payload holding a non-empty "emoji" array the list is left alone and false
  // returned.
  if (!reply.dataDic) return false;
  // Returned for a missing member so every lookup yields a value to test.
  static const PlistValue kNone;
  auto member = [&](const char* name) -> const PlistValue& {
    auto it = reply.dataDic->find(name);
    return it == reply.dataDic->end() ? kNone : it->second;
  };
  const PlistValue& emoji = member("emoji");
  if (emoji.array() == nullptr || emoji.array()->empty()) return false;

  // Example: text pictures have 6 groups, so at most 1200 items are looked at; emoji strings, with
  // one, 200.
  const std::size_t most = kMaxGroupItems * pack.groups.size();
  const std::size_t items = emoji.array()->size();
  Refusals refused;
  if (items > most) refused.beyond(items - most, most);
  std::size_t looked = 0;
  for (; looked < emoji.array()->size() && looked < most; ++looked) {
    const PlistValue& replyItem = (*emoji.array())[looked];
    if (replyItem.dictionary() == nullptr) {
      refused.add(Refusal::kNotAnObject, std::nullopt);
      continue;
    }
    // Nulls go before the model is read, so a null "id" counts as no id.
    PlistValue::Dictionary item = *withoutNulls(replyItem).dictionary();
    KLEmojiItemModel model = KLEmojiItemModel::fromItem(item);
    // True is returned below even when every item was refused.
    refused.add(mergeItem(list, std::move(item), model, pack), model.eid);
  }
  if (say) refused.log(pack, items);
  // Every existing group is sorted and trimmed, not only those the reply touched, so a list stored
  // over the cap is cut as well.
  for (const auto& name : pack.groups) {
    if (PlistValue::Dictionary* group = dictionaryMember(list, name, false)) {
      sortKeys(*group, pack);
      trim(*group, pack);
    }
  }
  // A reply without "since" keeps the stored one.
  PlistValue since = withoutNulls(member("since"));
  if (!since.isNull() && platform::PropertyList::isStorable(since)) {
    list["since"] = since;
  } else if (!since.isNull() && say) {
    Log::warning(kArea, "the reply's since for " + pack.listFile +
                            " holds a character a list cannot store; the stored one stays");
  }
  return true;
}

// Times compare as text, greatest first: "1700000002" before "1700000001", but also "9" before
// "10". Keys with no item or ctime get "" and go last; equal times keep their order.
void KLEmojiListUpdate::sortKeys(Dictionary& group, const KLEmojiListPack& pack) {
  PlistValue::Array& keys = keysOf(group);
  if (pack.logKeys) logKeys("aaaaaaaaaaaaa", keys);
  const PlistValue& items = group[pack.itemMap];
  auto timeOf = [&](const PlistValue& key) {
    auto eid = KLEmojiItemModel::describe(key);
    if (!eid) return std::string();
    return KLEmojiItemModel::describe(items[*eid]["ctime"]).value_or("");
  };
  std::vector<std::pair<std::string, PlistValue>> timed;
  timed.reserve(keys.size());
  // Each key is paired with its time first, so the comparison does no lookups.
  for (const auto& key : keys) timed.emplace_back(timeOf(key), key);
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = std::move(timed[i].second);
  if (pack.logKeys) logKeys("bbbbbbbbbbbbb", keys);
}

// Example: 250 keys are cut to the first 200, then every item none of those 200 names is erased.
void KLEmojiListUpdate::trim(Dictionary& group, const KLEmojiListPack& pack) {
  PlistValue::Array& keys = keysOf(group);
  PlistValue::Dictionary* items = dictionaryMember(group, pack.itemMap, false);
  if (items == nullptr) return;
  // A group within the cap on both counts keeps even items that no key lists.
  if (keys.size() <= kMaxGroupItems && items->size() <= kMaxGroupItems) return;
  if (keys.size() > kMaxGroupItems) keys.resize(kMaxGroupItems);
  std::set<std::string> listed;
  for (const auto& key : keys) {
    if (auto eid = KLEmojiItemModel::describe(key)) listed.insert(*eid);
  }
  std::erase_if(*items, [&](const auto& entry) { return !listed.contains(entry.first); });
}

void KLEmojiListUpdate::run(const KLEmojiListPack& pack, const platform::WorkGroup& work,
                            std::function<void()> done) {
  run(pack, KLEmojiUpdateJob::inCurrentHome(work), std::move(done));
}

void KLEmojiListUpdate::run(const KLEmojiListPack& pack, const KLEmojiUpdateJob& job,
                            std::function<void()> done) {
  // A job no longer wanted returns here without calling done.
  if (!job.wanted()) return;
  const auto path = job.documents() / pack.listFile;
  auto file = platform::PropertyList::readFile(path);
  // Nothing is seeded: a missing or unreadable list sends no request.
  if (!file || file->dictionary() == nullptr) {
    // Said where the list was judged, as it was seeded.
    Log::info(kArea, "no readable " + pack.listFile + "; not updating it");
    if (done) done();
    return;
  }
  Dictionary list = *file->dictionary();
  // Written into the list as it is when the lock is taken: another keyboard may have changed
  // it since this read.
  if (unlock(list, pack) && job.wanted()) {
    // The closure runs unlock again on the file as it is under the lock, so a list another
    // keyboard already unlocked comes back Unchanged.
    KLEmojiListFile::update(path, [&pack](Dictionary& now, bool) { return unlock(now, pack); });
  }
  // The request carries the "since" as read; the reply is merged on the main loop, in the job's
  // home or nowhere.
  KLHttpService::post(
      pack.path, requestParams(list),
      [pack, path, job, done](const std::optional<std::string>& error,
                              const std::optional<KLEmojiModel>& reply) mutable {
        if (error && KLHttpService::isNoReply(*error)) {
          // Offline is normal on a desk: one line for all the lists, naming what was skipped;
          // how the request failed (a name look-up, a refused connection) is the client's
          // debug line.
          static std::atomic<bool> told{false};
          // exchange tests and sets in one step, so two callbacks cannot both log.
          if (!told.exchange(true))
            Log::info(kArea, "expression updates skipped: no reply from the server");
        } else if (error) {
          // A refused reply was said where it was refused.
          if (pack.logFailures && !KLHttpService::isRefusedReply(*error))
            Log::warning(kArea, "update emoji image error: " + *error);
        } else if (job.wanted()) {
          // Laid over the list as it is now, not over the copy the request was made from:
          // another keyboard's update or unlock in between stays.
          KLEmojiListFile::update(path, [&reply, &pack](Dictionary& now, bool again) {
            // A reply laid again over a replaced file passes say as false, so its refusals are
            // logged once.
            return mergeReply(now, *reply, pack, !again);
          });
        }
        // Runs after every outcome of the request, errors included.
        if (done) done();
      },
      job.work(), [job] { return job.wanted(); });
}

}  // namespace pavona
