#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/TemporaryHome.h"
#include "platform/TextMeasurer.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona::platform {

/// A fresh virtual main loop, home folder, device (iPhone 5, portrait) and animation record
/// for each test. The fixture is trackable, so a test can own targets and timers as `this`.
/// A test fails when a view tree it made ends (is destroyed) with a visible view that shows
/// something at zero size, the usual sign of a layout that never ran or of constraints that
/// did not apply; allowZeroSizedViews() turns that off for one test.
class UiFixture : public ::testing::Test, public Trackable {
 protected:
  UiFixture() {
    RunLoop::setMain(nullptr);
    Environment::reset();
    View::clearRecordedAnimations();
    TextMeasurer::setShared(nullptr);
    Image::clearCache();
    View::setTreeTeardownCheck([this](const View& root) { checkZeroSize(root); });
  }
  ~UiFixture() override {
    View::setTreeTeardownCheck(nullptr);
    Environment::reset();
    Image::clearCache();
    RunLoop::setMain(nullptr);
  }
  RunLoop& loop() { return *RunLoop::main(); }

  TemporaryHome home_;

  /// The views of `root`'s tree that show something (text, an image, or subviews that do)
  /// and are not hidden, yet have no width or no height: the topmost of each such branch,
  /// described for a failure message. A root without size is not on screen: none.
  static std::vector<std::string> zeroSizedViews(const View& root) {
    std::vector<std::string> found;
    if (root.bounds().size.width <= 0 || root.bounds().size.height <= 0) return found;
    for (auto& sub : root.subviews()) collectZeroSized(*sub, found);
    return found;
  }
  /// For a test whose trees legitimately keep a view with content at zero size.
  void allowZeroSizedViews() { checkZeroSize_ = false; }

 private:
  static bool showsSomething(const View& v) {
    if (v.isHidden() || v.alpha() < 0.01) return false;
    if (auto* label = dynamic_cast<const Label*>(&v)) {
      if (!label->text().empty() || label->attributedText()) return true;
    }
    if (auto* image = dynamic_cast<const ImageView*>(&v)) {
      if (image->image()) return true;
    }
    for (auto& sub : v.subviews()) {
      if (showsSomething(*sub)) return true;
    }
    return false;
  }
  static void collectZeroSized(const View& v, std::vector<std::string>& found) {
    if (!showsSomething(v)) return;
    Size s = v.frame().size;
    if (s.width <= 0 || s.height <= 0) {
      std::string what = dynamic_cast<const Label*>(&v)
                             ? "label \"" + static_cast<const Label&>(v).text() + "\""
                             : "view";
      if (v.tag() != 0) what += " tagged " + std::to_string(v.tag());
      found.push_back(what + " has size " + std::to_string(s.width) + " x " +
                      std::to_string(s.height));
      return;
    }
    for (auto& sub : v.subviews()) collectZeroSized(*sub, found);
  }
  void checkZeroSize(const View& root) {
    if (!checkZeroSize_) return;
    for (auto& line : zeroSizedViews(root))
      ADD_FAILURE() << "a visible view ends with no size: " << line;
  }
  bool checkZeroSize_ = true;
};

}  // namespace pavona::platform
