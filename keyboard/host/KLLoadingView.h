#pragma once

#include <memory>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"

namespace pavona {

/// The cover laid over the keyboard while the data files are installed: an opaque panel with
/// a dark rounded box, a spinning indicator and "正在系统初始化". Main thread only.
class KLLoadingView : public platform::View {
 public:
  explicit KLLoadingView(platform::Rect frame);
  /// The box, indicator and label keep their places relative to the cover's size.
  void layoutSubviews() override;

  platform::View& box() { return *box_; }
  platform::ActivityIndicator& indicator() { return *indicator_; }
  platform::Label& label() { return *label_; }

 private:
  std::shared_ptr<platform::View> box_;
  std::shared_ptr<platform::ActivityIndicator> indicator_;
  std::shared_ptr<platform::Label> label_;
};

}  // namespace pavona
