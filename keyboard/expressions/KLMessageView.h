#pragma once

#include <memory>
#include <string>

#include "platform/Label.h"
#include "platform/View.h"

namespace pavona {

/// The short message ("toast") of the expression pages: a dark rounded strip with one line
/// of white text. The page that shows it adds it to itself and removes it after kDuration.
/// Main thread only.
class KLMessageView : public platform::View {
 public:
  static constexpr double kDuration = 1.5;
  static constexpr double kHeight = 30;

  /// A new toast with its label in place.
  static std::shared_ptr<KLMessageView> messageView();

  platform::Label& messageLabel() { return *messageLabel_; }
  const platform::Label& messageLabel() const { return *messageLabel_; }

  /// Shows `text` centred in a rectangle of `rect`'s size whose origin is the origin of the
  /// view the toast is added to (`rect`'s own origin is not used): as wide as the text in the
  /// system font of 14 points plus 20, and 30 high.
  void showMessage(const std::string& text, const platform::Rect& rect);

  explicit KLMessageView(platform::Rect frame);

 private:
  std::shared_ptr<platform::Label> messageLabel_;
};

}  // namespace pavona
