// The host with its real pages: what lies under the floating send and delete keys, the send
// key's look, and the cover of a locked item.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/expressions/KLEmojiHomeView.h"
#include "keyboard/expressions/KLEmojiImageCell.h"
#include "keyboard/expressions/KLEmojiImageView.h"
#include "keyboard/expressions/KLEmojiStringCell.h"
#include "keyboard/expressions/KLEmojiStringView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "platform/FileManager.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "platform/PropertyList.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using namespace pavona::platform;

// Enough items on every page to fill several rows at any width.
PlistValue emojiList() {
  PlistValue::Array people;
  // Sixty identical items in one "People" section; only their count and laid-out frames matter
  // here, and the key test asks for more than four.
  for (int i = 0; i < 60; ++i)
    people.emplace_back(PlistValue::Dictionary{{"icon", "😀"}, {"title", "笑"}});
  return PlistValue::Dictionary{{"People", people}};
}

PlistValue pictureList() {
  PlistValue::Array keys;
  PlistValue::Dictionary images;
  // Ids "1" to "12": content is i % 3 + 1 asterisks, then a literal backslash-n (the C++ text
  // "\\n" is two characters) and the caption. Odd ids are unlocked and even ones locked, so id "1"
  // has two asterisks and is open, and id "2" has three and is locked, which the lock-cover test
  // relies on at item 1.
  for (int i = 1; i <= 12; ++i) {
    const std::string id = std::to_string(i);
    keys.emplace_back(id);
    images[id] = PlistValue::Dictionary{{"id", id},
                                        {"content", std::string(i % 3 + 1, '*') + "\\n下雨了"},
                                        {"lock", i % 2 ? "unlocked" : "locked"}};
  }
  // The section holds the display order in "keys" and the items by id in "images".
  return PlistValue::Dictionary{
      {"热门", PlistValue::Dictionary{{"keys", keys}, {"images", images}}}};
}

PlistValue stringList() {
  PlistValue::Array keys;
  PlistValue::Dictionary strings;
  const char* firsts[] = {"👏👏👏", "😄", "🌹💘💋🌹💘💋", "(づ🥰)づ", "☀️☕"};
  // firsts is indexed by i % 5, so id "1" starts with "😄" and id "5" with "👏👏👏"; every string is
  // locked, so the first cell carries a lock cover.
  for (int i = 1; i <= 15; ++i) {
    const std::string id = std::to_string(i);
    keys.emplace_back(id);
    strings[id] = PlistValue::Dictionary{
        {"id", id}, {"content", std::string(firsts[i % 5]) + "\\n鼓掌"}, {"lock", "locked"}};
  }
  return PlistValue::Dictionary{
      {"emoji", PlistValue::Dictionary{{"keys", keys}, {"strings", strings}}}};
}

// Each test gets the three lists written into the documents directory with full access on; the
// word list is not written.
class KLEmojiViewKeysTest : public UiFixture {
 protected:
  KLEmojiViewKeysTest() {
    Environment::setFullAccess(true);
    const auto docs = FileManager::documentsDirectory();
    PropertyList::writeFile(docs / "Emoji_New.plist", emojiList());
    PropertyList::writeFile(docs / "EmojiImage_New.plist", pictureList());
    PropertyList::writeFile(docs / "EmojiString_New.plist", stringList());
  }

  // Builds a host 216 high at the given width, in portrait (the second argument is false), and
  // lays it out once so the menu, keys and first page exist.
  std::shared_ptr<KLEmojiView> openHost(double width) {
    auto host = KLEmojiView::emojiView();
    host->setFrame(Rect{0, 0, width, 216}, false);
    host->layoutIfNeeded();
    return host;
  }

  // Returns the grid of whichever of the three grid pages is passed, or nullptr for any other
  // page, which callers assert against.
  static CollectionView* grid(KLEmojiSubview& page) {
    if (auto* p = dynamic_cast<KLEmojiHomeView*>(&page)) return &p->collectionView();
    if (auto* p = dynamic_cast<KLEmojiImageView*>(&page)) return &p->collectionView();
    if (auto* p = dynamic_cast<KLEmojiStringView*>(&page)) return &p->collectionView();
    return nullptr;
  }
};

TEST_F(KLEmojiViewKeysTest, NoItemOfTheFirstThreeTabsLiesUnderTheSendOrDeleteKey) {
  // Widths from 320 to 1024, so both narrow and wide layouts are checked on each tab.
  for (double width : {320.0, 375.0, 414.0, 568.0, 667.0, 736.0, 768.0, 1024.0}) {
    auto host = openHost(width);
    // Same order as the page picked below: tab 0 is the home page, 1 the picture page and 2 the
    // string page.
    Button* tabs[] = {&host->btnEmoji(), &host->btnEmojiImage(), &host->btnEmojiString()};
    for (int tab = 0; tab < 3; ++tab) {
      SCOPED_TRACE("width " + std::to_string(width) + ", tab " + std::to_string(tab + 1));
      host->btnMenuClicked(*tabs[tab]);
      host->layoutIfNeeded();
      const auto& page = tab == 0   ? host->emojiHomeView()
                         : tab == 1 ? host->emojiImageView()
                                    : host->emojiStringView();
      ASSERT_TRUE(page);
      CollectionView* items = grid(*page);
      ASSERT_NE(items, nullptr);
      // Laid out on its own so that its item attributes follow the current width.
      items->layoutIfNeeded();
      // The leftmost of the two floating keys bounds every item: with the send key at x 300 and
      // the delete key at 330, no item may reach past 300.
      const double keysLeft = std::min(host->btnSend().frame().x(), host->deleteView().frame().x());
      const int count = items->numberOfItems(0);
      // Several items must be checked, so an empty page cannot pass the loop with nothing tested.
      ASSERT_GT(count, 4);
      for (int i = 0; i < count; ++i) {
        auto attributes = items->layoutAttributesForItem({0, i});
        ASSERT_TRUE(attributes);
        // Attributes are in the grid's own coordinates; converting them into the host puts them on
        // the same axis as the key frames.
        const Rect inHost = items->convertRectToView(attributes->frame, host.get());
        EXPECT_LE(inHost.maxX(), keysLeft) << "item " << i;
      }
    }
  }
}

TEST_F(KLEmojiViewKeysTest, TheSendKeyLooksLikeTheKeyPanelsReturnKey) {
  auto host = openHost(375);
  auto image = host->btnSend().currentBackgroundImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->name(), "qwerty_send");
  EXPECT_EQ(host->btnSend().currentTitleColor(), Color::whiteColor());
}

// Luminance of a colour laid over white.
double overWhite(const Color& c) {
  // Weighted sum of the channels, so white gives 1 and black 0.
  const double y = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
  // Blend over white: alpha times the colour's luminance plus the remaining share of white. Black
  // at alpha 0.1 gives 0.1 · 0 + 0.9 = 0.9, the lowest the veil check accepts.
  return c.alpha * y + (1 - c.alpha);
}

// Used for both cell kinds: the veil must fill the cell exactly, so callers pass the cell's
// bounds, whose origin is zero.
void expectReadableLockCover(KLEmojiLockCover& cover, const Rect& cell) {
  EXPECT_FALSE(cover.isHidden());
  EXPECT_EQ(cover.veil().frame(), Rect(Point{0, 0}, cell.size));
  // A light veil: text under it keeps most of its contrast.
  EXPECT_GE(overWhite(cover.veil().backgroundColor()), 0.9);
  EXPECT_LE(cover.veil().backgroundColor().alpha, 0.5);
  // A small badge in the top right corner.
  const Rect badge = cover.badge().frame();
  EXPECT_LE(badge.width(), 20);
  EXPECT_LE(badge.height(), 20);
  // Gap between the badge's right edge and the cell's right edge.
  EXPECT_LE(cell.width() - badge.maxX(), 4);
  EXPECT_LE(badge.y(), 4);
  EXPECT_TRUE(cover.badge().image());
}

TEST_F(KLEmojiViewKeysTest, ALockedItemKeepsItsCaptionReadableUnderALightVeilAndACornerBadge) {
  auto host = openHost(375);
  host->btnMenuClicked(host->btnEmojiString());
  host->layoutIfNeeded();
  // A reference dynamic_cast throws std::bad_cast if the string tab shows another page type, which
  // ends the test.
  auto& strings = dynamic_cast<KLEmojiStringView&>(*host->emojiStringView());
  auto tile =
      std::dynamic_pointer_cast<KLEmojiStringCell>(strings.collectionView().cellForItem({0, 0}));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->stringLabel().text(), "鼓掌");
  {
    SCOPED_TRACE("emoji string");
    expectReadableLockCover(tile->coverView(), tile->bounds());
    // Nothing of the cover but the veil lies over the caption.
    EXPECT_FALSE(tile->coverView().badge().frame().intersects(tile->stringLabel().frame()));
  }

  host->btnMenuClicked(host->btnEmojiImage());
  host->layoutIfNeeded();
  auto& pictures = dynamic_cast<KLEmojiImageView&>(*host->emojiImageView());
  // Item 1 is id "2", an even id and so locked; the assertion below guards that.
  auto picture =
      std::dynamic_pointer_cast<KLEmojiImageCell>(pictures.collectionView().cellForItem({0, 1}));
  ASSERT_TRUE(picture);
  ASSERT_FALSE(picture->model()->isUnlocked());
  SCOPED_TRACE("text picture");
  expectReadableLockCover(picture->lockCover(), picture->bounds());
}

}  // namespace
}  // namespace pavona
