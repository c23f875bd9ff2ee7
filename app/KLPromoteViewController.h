#pragma once

#include <optional>

#include "app/AppPage.h"

namespace pavona {

/// A promotional picture with a title picture and a close button, shown inside a navigation
/// stack presented over a page. Closing it more than a day after the first launch asks the
/// application for the rating prompt.
class KLPromoteViewController : public AppPage {
 public:
  void viewDidLoad() override;
  /// Dismisses the stack that holds the page, then runs the day test.
  void close();

  /// Whether a page closed at `now` asks for the rating prompt: more than a day after the first
  /// launch. Never when the first launch was not recorded.
  static bool dayTest(std::optional<double> installedTime, double now);
  /// Where a `picture` shows on a `page`: whole, centred, as large as the page allows.
  static platform::Rect pictureFrame(platform::Size picture, platform::Size page);
};

}  // namespace pavona
