// What the nine-key panel paints where its parts meet: the resting card under the quick
// settings overlay, and the candidates cut by the ends of the bar and the spelling column.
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

// More candidates and spellings than fit: the one cut by the bar's end and the one cut by the
// column's foot melt away, so no sliver of a character stands at either edge, while the bar
// keeps its background whole to its end.
TEST_F(KLNineKeyBoardViewPaintTest, CandidatesCutByTheBarsEndAndTheColumnsFootLeaveNoSliver) {
  for (const DeviceProfile& device :
       {DeviceProfile::iPhone5(), DeviceProfile::iPhone6(), DeviceProfile::iPhone6Plus()}) {
    for (Orientation turn : kTurns) {
      SCOPED_TRACE(device.name + (turn == Orientation::Portrait ? "" : " landscape"));
      useDevice(device, turn);
      search_->words["64426"] = {"你好:ni'hao"};
      for (const char* w : {"你", "尼", "泥", "米", "逆", "拟", "腻", "倪", "霓", "匿", "昵", "妮"})
        search_->words["64426"].push_back(std::string(w) + ":ni");
      search_->syllables["64426"] = {"mi", "ni", "o", "m", "n", "mo", "nh", "oi"};
      auto panel = makePanel();
      type(*panel, "64426");
      panel->layoutIfNeeded();
      const Bitmap b = platform::Renderer::render(*panel, kScale);

      const Rect strip = panel->candidateCollectioView().frame();
      ASSERT_GT(panel->candidateCollectioView().contentSize().width, strip.width());
      // The last 3 points of the bar, clear of its hairlines at the top and bottom.
      EXPECT_GT(lightest(b, pixels({strip.maxX() - 3, strip.y() + 4, 3, strip.height() - 8})), 200);
      // The background's bottom edge runs as far at the end as at the start.
      const int edgeRow = static_cast<int>(strip.maxY() * kScale) - 1;
      EXPECT_EQ(b.pixel(static_cast<int>(strip.maxX() * kScale) - 2, edgeRow),
                b.pixel(static_cast<int>(strip.x() * kScale) + 2, edgeRow));

      const Rect column = panel->verticalCandidateView().frame();
      // Its rows fill it whole: the list ends at its foot or runs on below it.
      ASSERT_GE(panel->verticalCandidateView().contentSize().height, column.height());
      // The last points above the column's shadowed foot.
      EXPECT_GT(lightest(b, pixels({column.x() + 4, column.maxY() - 5, column.width() - 8, 3})),
                160);
    }
  }
}

}  // namespace
}  // namespace pavona
