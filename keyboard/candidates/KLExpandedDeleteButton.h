#pragma once
// The delete key beside the nine-key panel's expanded grid, so that input can be deleted
// without closing the grid. Only a look: the panel adds the action.

#include <memory>

#include "platform/Button.h"
#include "platform/Layer.h"

namespace pavona {

class KLExpandedDeleteButton : public platform::Button {
 public:
  explicit KLExpandedDeleteButton(platform::Rect frame = {});
  static std::shared_ptr<KLExpandedDeleteButton> create(platform::Rect frame = {}) {
    return std::make_shared<KLExpandedDeleteButton>(frame);
  }

  /// Also fits the outline: one pixel left of the key, along the top and right edges and
  /// just below the bottom, so it meets the grid's hairlines.
  void setFrame(const platform::Rect& frame) override;
  const platform::Layer& borderLayer() const { return *borderLayer_; }

 private:
  std::shared_ptr<platform::Layer> borderLayer_;
};

}  // namespace pavona
