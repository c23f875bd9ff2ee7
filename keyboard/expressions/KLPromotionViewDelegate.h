#pragma once

#include <string>

#include "platform/Tracked.h"

namespace pavona {

/// What the promotion card asks of the key panel that opened it. The default does nothing.
class KLPromotionViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLPromotionViewDelegate() = default;

  /// Inserts `text` (the card's greeting) into the host document.
  virtual void insertEmoji(const std::string& /*text*/) {}
};

}  // namespace pavona
