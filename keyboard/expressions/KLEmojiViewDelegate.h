#pragma once

#include <optional>
#include <string>

#include "platform/PlistValue.h"
#include "platform/Tracked.h"

namespace pavona {

/// What the expression pages ask of the expression host, and what the host asks of the key
/// panel that opened it. Every operation is optional: the defaults do nothing.
class KLEmojiViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLEmojiViewDelegate() = default;

  /// Inserts `text` into the host document.
  virtual void insertEmoji(const std::string& /*text*/) {}
  /// Deletes one character backward in the host document.
  virtual void deleteEmoji() {}
  /// A locked item was tapped: open the containing application so that the user can unlock
  /// the pack by sharing. `item` is the tapped item (null when none is passed on) and
  /// `fileName` names the pack ("EmojiImage.plist", "EmojiString.plist", "EmojiWord.plist").
  virtual void goApptoShareWithDic(const platform::PlistValue& /*item*/,
                                   const std::optional<std::string>& /*fileName*/) {}
};

}  // namespace pavona
