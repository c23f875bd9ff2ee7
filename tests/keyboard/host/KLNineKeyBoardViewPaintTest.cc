// What the nine-key panel paints where its parts meet: the resting card under the quick
// settings overlay.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/host/KLSettingView.h"
#include "platform/Renderer.h"
#include "tests/keyboard/host/NineKeyFixture.h"

namespace pavona {
namespace {

using platform::Bitmap;
using platform::DeviceProfile;
using platform::Orientation;
using platform::Rect;

constexpr double kScale = 2;

class KLNineKeyBoardViewPaintTest : public test::NineKeyFixture {};

// The pixel rectangle of `r` (points).
struct Pixels {
  int x0, y0, x1, y1;
};
Pixels pixels(const Rect& r) {
  return {static_cast<int>(std::ceil(r.minX() * kScale)),
          static_cast<int>(std::ceil(r.minY() * kScale)),
          static_cast<int>(std::floor(r.maxX() * kScale)),
          static_cast<int>(std::floor(r.maxY() * kScale))};
}

// The darkest channel value in the rectangle: 255 for white, 0 where black ink is.
int lightest(const Bitmap& b, Pixels p) {
  int least = 255;
  for (int y = p.y0; y < p.y1; ++y)
    for (int x = p.x0; x < p.x1; ++x) {
      const std::uint32_t px = b.pixel(x, y);
      least = std::min({least, static_cast<int>((px >> 16) & 0xff),
                        static_cast<int>((px >> 8) & 0xff), static_cast<int>(px & 0xff)});
    }
  return least;
}

const Orientation kTurns[] = {Orientation::Portrait, Orientation::LandscapeLeft};

// The overlay lies from 2 points above the bar's bottom, its top edge 8 points higher still;
// above that the idle card must show nothing of its mark, in every phone and orientation.
TEST_F(KLNineKeyBoardViewPaintTest, TheRestingMarkStaysUnderTheQuickSettingsOverlay) {
  for (const DeviceProfile& device :
       {DeviceProfile::iPhone4s(), DeviceProfile::iPhone5(), DeviceProfile::iPhone6(),
        DeviceProfile::iPhone6Plus(), DeviceProfile::iPhoneAppOnIpad()}) {
    for (Orientation turn : kTurns) {
      SCOPED_TRACE(device.name + (turn == Orientation::Portrait ? "" : " landscape"));
      useDevice(device, turn);
      auto panel = makePanel();
      const double bar = KLSizeUtil::candidateHeight();
      const Rect panelBounds = panel->bounds();
      auto overlay = std::make_shared<KLSettingView>(
          Rect{0, bar - 2, panelBounds.width(), panelBounds.height() - bar + 2});
      panel->addSubview(overlay);
      overlay->layoutIfNeeded();
      const Bitmap b = platform::Renderer::render(*panel, kScale);
      const Rect card = panel->firstCandidateButton().frame();
      // Inside the card's edges, from the top to the overlay's edge.
      EXPECT_EQ(lightest(b, pixels({card.x() + 2, 1, card.width() - 6, bar - 10 - 1})), 255);
    }
  }
}

}  // namespace
}  // namespace pavona
