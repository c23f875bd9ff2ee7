/*
 * Turns a list item's dictionary into an emoji-word choice, keeping text members as optional
 * strings and the creation time as given, and orders choices by that time, newest first.
 */
#include "keyboard/expressions/KLEmojiWordModel.h"

#include <algorithm>

namespace pavona {

using platform::PlistValue;

namespace {
std::optional<std::string> text(const PlistValue& v) {
  if (const auto* s = v.string()) return *s;
  return std::nullopt;
}
}  // namespace

KLEmojiWordModel KLEmojiWordModel::fromDictionary(const PlistValue& item) {
  KLEmojiWordModel model;
  model.Id = item["id"].asInteger();
  model.content = text(item["content"]);
  model.lock = text(item["lock"]);
  model.status = text(item["status"]);
  model.tag = text(item["tag"]);
  model.ctime = item["ctime"];
  return model;
}

std::int64_t KLEmojiWordModel::ctimeValue() const { return ctime.asInteger(0); }

std::vector<KLEmojiWordModel> KLEmojiWordModel::sortedNewestFirst(
    std::vector<KLEmojiWordModel> models) {
  std::stable_sort(models.begin(), models.end(),
                   [](const KLEmojiWordModel& a, const KLEmojiWordModel& b) {
                     // A stable sort on ">" keeps equal times, including every time that reads as
                     // 0, in their list order.
                     return a.ctimeValue() > b.ctimeValue();
                   });
  return models;
}

}  // namespace pavona
