/*
 * Tests the application's pages as shown in a window: the first-launch pages and their pictures,
 * the settings table, the guide's last-screen offset, the contacts import page and the
 * user-experience plan page. Shown builds a window with the page as its root and lays it out, and
 * TouchDriver taps its views. Values the pages write are read back through a fresh SettingsStore
 * on the group file. Many tests loop over cases, or over every device profile in both
 * orientations, with a TemporaryHome of their own.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/FirstLaunchViewController.h"
#include "app/KLAbountViewController.h"
#include "app/KLContractViewController.h"
#include "app/KLFeedbackViewController.h"
#include "app/KLGuideViewController.h"
#include "app/KLPhoneImportViewController.h"
#include "app/KLSettingTableViewController.h"
#include "app/KLUserExperienceController.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/LogCapture.h"
#include "platform/Renderer.h"
#include "platform/TextView.h"
#include "platform/TouchDriver.h"
#include "platform/Window.h"
#include "tests/app/AppFixture.h"

namespace pavona {
namespace {

using namespace platform;

// Shows `page` as a window's root, as the application does.
struct Shown {
  // Holds the window, so the page stays in a view hierarchy for as long as the test keeps this.
  std::shared_ptr<Window> window;
  template <typename Page>
  explicit Shown(std::shared_ptr<Page> page)
      : window(std::make_shared<Window>(Screen::main().bounds())) {
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    // Lays the page out at once, so frames can be checked without running the loop.
    window->layoutIfNeeded();
  }
  TouchDriver driver() { return TouchDriver(window); }
};

// Searches only direct subviews, in subview order; deeper views are not found.
template <typename T>
std::vector<T*> subviewsOf(View& view) {
  std::vector<T*> out;
  for (auto& v : view.subviews())
    if (auto* t = dynamic_cast<T*>(v.get())) out.push_back(t);
  return out;
}

using FirstLaunchTest = AppFixture;

TEST_F(FirstLaunchTest, PictureSetFollowsTheViewHeight) {
  struct Case {
    double height;
    const char* set;
  };
  // Below 500 gives _4, 500 to 599 gives _5, 600 to 699 gives _6, and 700 and up gives _6plus.
  // Each boundary is tested on both sides.
  for (Case c : {Case{480, "_4"}, Case{499, "_4"}, Case{500, "_5"}, Case{568, "_5"},
                 Case{599, "_5"}, Case{600, "_6"}, Case{667, "_6"}, Case{699, "_6"},
                 Case{700, "_6plus"}, Case{736, "_6plus"}}) {
    SCOPED_TRACE(c.height);
    for (int page = 1; page <= 4; ++page)
      EXPECT_EQ(FirstLaunchViewController::pictureName(page, c.height),
                "page" + std::to_string(page) + c.set);
  }
}

TEST_F(FirstLaunchTest, FourScreensWideWithTheCheckBoxUnticked) {
  Environment::apply(DeviceProfile::iPhone4s());
  auto page = std::make_shared<FirstLaunchViewController>();
  Shown shown(page);
  // 1280 is four pages of 320 points each, at this profile's height of 480.
  EXPECT_EQ(page->scrollView()->contentSize(), (Size{1280, 480}));
  EXPECT_TRUE(page->scrollView()->isPagingEnabled());
  // Joining uploads what the person types: never without their own tap.
  EXPECT_FALSE(page->btnJoin()->isSelected());
  EXPECT_EQ(page->btnJoin()->frame(), (Rect{90, 380, 140, 18}));
  EXPECT_EQ(page->btnStart()->frame(), (Rect{90, 410, 140, 40}));
  EXPECT_EQ(page->btnStart()->title(), "开启青岚输入法");
  // Pictures are the bundle's own set for this height.
  auto pictures = subviewsOf<ImageView>(*page->scrollView());
  // Three pictures lie directly in the scroll view. The fourth sits in the last page's container
  // with the buttons, which is where the next test gathers it.
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_NE(pictures[0]->image(), nullptr);
  EXPECT_EQ(pictures[0]->image()->name(), "page1_4");
}

// On every device, upright or turned, each picture is drawn whole with its own proportions
// (over its wash, which fills the rest of the page), and the buttons stay on the last page.
TEST_F(FirstLaunchTest, PicturesKeepTheirProportionsOnEveryPage) {
  // Allows 1e-9 of floating-point slack on each edge.
  auto inside = [](const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() - 1e-9 && inner.maxX() <= outer.maxX() + 1e-9 &&
           inner.minY() >= outer.minY() - 1e-9 && inner.maxY() <= outer.maxY() + 1e-9;
  };
  for (const auto& profile : DeviceProfile::all()) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(profile.name + (landscape ? " landscape" : ""));
      Environment::apply(profile);
      Environment::setOrientation(landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
      auto page = std::make_shared<FirstLaunchViewController>();
      Shown shown(page);
      const Rect bounds = page->view().bounds();
      auto pictures = subviewsOf<ImageView>(*page->scrollView());
      auto last = page->btnStart()->superview();
      ASSERT_NE(last, nullptr);
      for (auto* picture : subviewsOf<ImageView>(*last)) pictures.push_back(picture);
      ASSERT_EQ(pictures.size(), 4u);
      for (auto* picture : pictures) {
        ASSERT_NE(picture->image(), nullptr);
        const Size art = picture->image()->size();
        const Rect drawn = picture->imageRect();
        // The drawn rect keeps the image's proportions, stays inside the picture's bounds and
        // matches the page in width or height, so it is scaled to fit.
        EXPECT_NEAR(drawn.width() / drawn.height(), art.width / art.height, 1e-9);
        EXPECT_TRUE(inside(picture->bounds(), drawn));
        EXPECT_TRUE(std::abs(drawn.width() - bounds.width()) < 1e-9 ||
                    std::abs(drawn.height() - bounds.height()) < 1e-9);
        EXPECT_NE(picture->layer().contents, nullptr) << "no wash behind the picture";
      }
      EXPECT_TRUE(inside(last->bounds(), page->btnJoin()->frame()));
      EXPECT_TRUE(inside(last->bounds(), page->btnStart()->frame()));
    }
  }
}

TEST_F(FirstLaunchTest, StartRecordsThePlanChoiceAndPresentsTheSettings) {
  // The join box gets 0, 1 or 2 taps. An odd count leaves it ticked, so user_experience is 1 only
  // for the single tap.
  for (int taps : {0, 1, 2}) {
    SCOPED_TRACE(taps);
    TemporaryHome home;
    auto page = std::make_shared<FirstLaunchViewController>();
    Shown shown(page);
    // Scrolls to x = 3 × 375, where the fourth page starts at a 375-point page width, so the
    // buttons can be tapped.
    page->scrollView()->setContentOffset({3 * 375, 0});
    auto driver = shown.driver();
    for (int i = 0; i < taps; ++i) driver.tap(*page->btnJoin());
    driver.tap(*page->btnStart());
    SettingsStore reader(group()->filePath());
    EXPECT_EQ(reader.integerForKey("user_experience"), taps % 2 == 1 ? 1 : 0);
    // Start also records IsFirstLaunched as "NO", which a later launch reads in order to open the
    // settings instead.
    EXPECT_EQ(reader.stringForKey("IsFirstLaunched"), "NO");
    auto nav = std::dynamic_pointer_cast<NavigationController>(page->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<KLSettingTableViewController>(nav->topViewController()),
              nullptr);
  }
}

class SettingsTableTest : public AppFixture {
 protected:
  void show() {
    table_ = std::make_shared<KLSettingTableViewController>();
    nav_ = std::make_shared<NavigationController>(table_);
    shown_ = std::make_unique<Shown>(nav_);
  }
  TableView& tableView() { return table_->tableView(); }
  // The cell is dereferenced, so the row must have a cell in the table view.
  TableViewCell& cell(int section, int row) { return *tableView().cellForRow({section, row}); }

  std::shared_ptr<KLSettingTableViewController> table_;
  std::shared_ptr<NavigationController> nav_;
  std::unique_ptr<Shown> shown_;
};

TEST_F(SettingsTableTest, RowsAndTheirAccessories) {
  show();
  EXPECT_EQ(nav_->titleLabel().text(), "青岚输入法");
  EXPECT_EQ(
      tableView().rowTexts(),
      (std::vector<std::string>{"怎样启动青岚输入法", "按键声音", "通讯录词库", "分享青岚输入法",
                                "用户体验计划", "服务协议", "意见反馈", "关于"}));
  // Three passes, with reloadData between them, check that reused cells keep neither a switch nor
  // the wrong accessory.
  for (int reload = 0; reload < 3; ++reload) {
    for (IndexPath ip : {IndexPath{0, 0}, IndexPath{0, 1}, IndexPath{1, 0}, IndexPath{1, 1},
                         IndexPath{2, 0}, IndexPath{2, 1}, IndexPath{2, 2}, IndexPath{2, 3}}) {
      SCOPED_TRACE(testing::Message() << reload << ": " << ip.section << "," << ip.item);
      // Only row 1 of section 0 carries a switch as its accessory view and no disclosure
      // indicator.
      bool soundRow = ip.section == 0 && ip.item == 1;
      EXPECT_EQ(cell(ip.section, ip.item).accessoryView() != nullptr, soundRow);
      EXPECT_EQ(
          cell(ip.section, ip.item).accessoryType(),
          soundRow ? TableViewCellAccessory::None : TableViewCellAccessory::DisclosureIndicator);
    }
    tableView().reloadData();
  }
}

TEST_F(SettingsTableTest, EachRowPushesItsPage) {
  struct Case {
    IndexPath row;
    const char* title;
  };
  show();
  for (Case c : {Case{{0, 0}, "怎样启动青岚输入法"}, Case{{1, 0}, "导入通讯录"},
                 Case{{1, 1}, "分享青岚输入法"}, Case{{2, 0}, "用户体验计划"},
                 Case{{2, 1}, "服务协议"}, Case{{2, 2}, "意见反馈"}, Case{{2, 3}, "关于"}}) {
    SCOPED_TRACE(c.title);
    // Alerts are cleared before each row, so one left by a previous page does not carry into the
    // next.
    Alert::reset();
    auto driver = shown_->driver();
    ASSERT_TRUE(driver.tapRow(tableView(), c.row));
    ASSERT_EQ(nav_->viewControllers().size(), 2u);
    EXPECT_EQ(nav_->topViewController()->title(), c.title);
    EXPECT_EQ(nav_->backButton().title(), "返回");
    // After the push, no row of the table stays selected.
    EXPECT_FALSE(tableView().indexPathForSelectedRow());
    nav_->popViewController(false);
    EXPECT_EQ(nav_->titleLabel().text(), "青岚输入法");
  }
  // The test page's row lies beyond the row count.
  EXPECT_EQ(tableView().numberOfRows(2), 4);
  EXPECT_EQ(KLSettingTableViewController::rowLabel({2, 4}), "喵喵喵");
}

TEST_F(SettingsTableTest, TheKeyboardsUnlockRequestOpensTheSharePage) {
  struct Case {
    bool tag;
    const char* file;
    bool pushes;
  };
  // The page is pushed when the tag is set and shared_filename is present, even if empty. A
  // missing file or an unset tag leaves only the table.
  for (Case c : {Case{true, "EmojiWord.plist", true}, Case{true, "", true},
                 Case{true, nullptr, false}, Case{false, "EmojiWord.plist", false}}) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << (c.file ? c.file : "(none)"));
    TemporaryHome home;
    group()->setBool(c.tag, "shared_tag");
    if (c.file) group()->setString(c.file, "shared_filename");
    // The request is written before show(), so the table finds it when it appears.
    show();
    ASSERT_EQ(nav_->viewControllers().size(), c.pushes ? 2u : 1u);
    if (!c.pushes) continue;
    EXPECT_EQ(nav_->topViewController()->title(), "分享青岚输入法");
    // Leaving the table takes the tag away once the page is up: coming back does not open
    // the page again.
    EXPECT_TRUE(group()->boolForKey("shared_tag"));
    // The tag is cleared only once the work pending on the main loop has run.
    loop().runPending();
    EXPECT_FALSE(group()->boolForKey("shared_tag"));
    nav_->popViewController(false);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
  }
}

TEST_F(SettingsTableTest, KeySoundSwitch) {
  show();
  auto* sw = dynamic_cast<Switch*>(cell(0, 1).accessoryView().get());
  ASSERT_NE(sw, nullptr);
  EXPECT_FALSE(sw->isOn());
  auto driver = shown_->driver();
  driver.tap(*sw);
  // The first turn-on stores 1 and shows one alert. Tapping its only button pushes the guide,
  // scrolled to its last screen.
  EXPECT_EQ(SettingsStore(group()->filePath()).integerForKey("button_sound"), 1);
  ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
  EXPECT_EQ(Alert::visibleAlerts()[0]->title(),
            "开启按键音需要在系统设置里打开“允许完全访问”，请查看开启教程");
  EXPECT_EQ(Alert::visibleAlerts()[0]->buttons(), std::vector<std::string>{"确定"});
  Alert::visibleAlerts()[0]->tapButton(0);
  auto guide = std::dynamic_pointer_cast<KLGuideViewController>(nav_->topViewController());
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->scrollToLast());
  nav_->popViewController(false);

  // Later changes are silent.
  sw = dynamic_cast<Switch*>(cell(0, 1).accessoryView().get());
  // A fresh cell lookup follows the pop. Tapped again, the switch stores 2 and no alert shows.
  driver.tap(*sw);
  EXPECT_EQ(SettingsStore(group()->filePath()).integerForKey("button_sound"), 2);
  EXPECT_TRUE(Alert::visibleAlerts().empty());
}

TEST_F(SettingsTableTest, SwitchShowsTheStoredValue) {
  for (int value : {0, 1, 2, 7}) {
    group()->setInteger(value, "button_sound");
    show();
    auto* sw = dynamic_cast<Switch*>(cell(0, 1).accessoryView().get());
    ASSERT_NE(sw, nullptr);
    // Only a stored 1 shows the switch on; 0, 2 and 7 all show it off.
    EXPECT_EQ(sw->isOn(), value == 1) << value;
  }
}

TEST_F(SettingsTableTest, DiagnosticLogsWithoutInstalledData) {
  show();
  LogCapture log;
  table_->testCase();
  // Runs the table's diagnostic with no installed data and checks only that it logs the search
  // line.
  EXPECT_TRUE(log.contains("search result:"));
}

using GuideTest = AppFixture;

TEST_F(GuideTest, LastScreenOffset) {
  // A 750 x 3000 pixel picture at 2x: five steps of 300 points at its own width.
  EXPECT_DOUBLE_EQ(KLGuideViewController::scaledHeight({375, 1500}, 375), 1500);
  // Wider than the screen: shrunk with its proportions.
  EXPECT_DOUBLE_EQ(KLGuideViewController::scaledHeight({750, 3000}, 375), 1500);
  // An empty size scales to a height of 0.
  EXPECT_DOUBLE_EQ(KLGuideViewController::scaledHeight({0, 0}, 375), 0);
  EXPECT_DOUBLE_EQ(KLGuideViewController::lastScreenOffset({375, 1500}, 375, 1600), 0)
      << "shorter than the view: stays at the top";
  // Every page size of the devices, both ways: the last screen never reaches past the
  // picture's end, shows the last card whole with room below it (the upright last screen
  // ended 2 points under it), and its top edge lies on a row of the picture that
  // is one colour across, so it cuts through nothing drawn.
  auto picture = Image::named("teach_pic");
  ASSERT_NE(picture, nullptr);
  struct Case {
    double width, viewHeight;
  };
  // The last two cases add two more view heights at a width of 375.
  for (const Case& c : {Case{320, 416}, Case{320, 504}, Case{375, 603}, Case{414, 672},
                        Case{768, 960}, Case{480, 288}, Case{568, 288}, Case{667, 343},
                        Case{736, 382}, Case{1024, 704}, Case{375, 500}, Case{375, 700}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.viewHeight));
    const double height = KLGuideViewController::scaledHeight(picture->size(), c.width);
    const double offset =
        KLGuideViewController::lastScreenOffset(picture->size(), c.width, c.viewHeight);
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset + c.viewHeight, height + 1e-9);
    // The scaled picture is split into kPictureSteps equal steps. The last card ends 155 of
    // kStepRows rows into the last step.
    const double step = height / KLGuideViewController::kPictureSteps;
    // Below the card at least 40 points or a fifth of the view, and no blank band over a
    // quarter of it.
    const double cardEnd = height - step + step * 155 / KLGuideViewController::kStepRows;
    const double room = offset + c.viewHeight - cardEnd;
    // For example, a 416-point view needs at least min(40, 83.2) = 40 points of room and allows at
    // most 104.
    EXPECT_GE(room, std::min(40.0, c.viewHeight / 5));
    EXPECT_LE(room, c.viewHeight / 4);
    ImageView view(picture);
    view.setFrame({0, 0, c.width, height});
    // Rendered at scale 1, so pixel rows match points and the row at the offset can be compared
    // across its width.
    const Bitmap pixels = Renderer::render(view, 1);
    // The rounded offset is clamped to the last pixel row, so an offset at the very end still
    // reads a row.
    const int row = std::min(pixels.height - 1, static_cast<int>(std::lround(offset)));
    for (int x = 1; x < pixels.width; ++x) {
      ASSERT_EQ(pixels.pixel(x, row), pixels.pixel(0, row)) << "row " << row << " at x " << x;
    }
  }
}

// One guide per flag, checked without a window. The offset is already set when the view is built.
TEST_F(GuideTest, OpensAtTheTopOrAtTheLastScreen) {
  for (bool last : {false, true}) {
    auto guide = std::make_shared<KLGuideViewController>();
    guide->setScrollToLast(last);
    auto* scroll = dynamic_cast<ScrollView*>(&guide->view());
    ASSERT_NE(scroll, nullptr);
    auto picture = Image::named("teach_pic");
    ASSERT_NE(picture, nullptr);
    // The content height scales the picture to the 375-point width while keeping its proportions.
    double height = 375 * picture->size().height / picture->size().width;
    EXPECT_EQ(scroll->contentSize(), (Size{375, height}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y,
                     last ? KLGuideViewController::lastScreenOffset(picture->size(), 375, 667) : 0);
    EXPECT_EQ(guide->title(), "怎样启动青岚输入法");
  }
}

TEST_F(GuideTest, ContactsImportPage) {
  struct Case {
    int value;  // -1: absent
    bool done;
  };
  // Only a stored 1 counts as imported. Absent, 0 and 2 all show the instructions.
  for (Case c : {Case{-1, false}, Case{0, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.value);
    TemporaryHome home;
    if (c.value >= 0) group()->setInteger(c.value, "getuserphone");
    group()->synchronize();
    auto page = std::make_shared<KLPhoneImportViewController>();
    page->view();
    EXPECT_EQ(page->title(), "导入通讯录");
    auto labels = subviewsOf<Label>(page->view());
    auto texts = subviewsOf<TextView>(page->view());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->isHidden(), c.done);
    SettingsStore reader(group()->filePath());
    if (c.done) {
      ASSERT_EQ(labels.size(), 1u);
      EXPECT_EQ(labels[0]->text(), "您已成功导入通讯录词库，若需清除，请删除应用，重新安装。");
      EXPECT_EQ(reader.integerForKey("getuserphone"), 1);
    } else {
      ASSERT_EQ(labels.size(), 3u);
      EXPECT_EQ(labels[1]->text(), "设置→通用→键盘→青岚输入法→允许完全访问");
      EXPECT_EQ(texts[0]->frame(), (Rect{0, 310, 375, 20}));
      EXPECT_GT(texts[0]->layer().borderWidth, 0) << "the field to type in is not drawn";
      EXPECT_FALSE(reader.objectForKey("getuserphone").isNull());
      // A visit without a finished import writes getuserphone as 0, so the key exists afterwards
      // even when it was absent before.
      EXPECT_EQ(reader.integerForKey("getuserphone"), 0);
    }
  }
}

// Pushed on a turned phone, the page is shorter than its instructions and text view: it
// scrolls far enough to show all of them.
TEST_F(GuideTest, ContactsImportReachesItsLastInstructionsAndTextViewOnEveryDevice) {
  for (const auto& profile : DeviceProfile::all()) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(profile.name + (landscape ? " landscape" : ""));
      TemporaryHome home;
      Environment::apply(profile);
      Environment::setOrientation(landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
      auto page = std::make_shared<KLPhoneImportViewController>();
      auto nav = std::make_shared<NavigationController>(page);
      Shown shown(nav);
      auto* scroll = dynamic_cast<ScrollView*>(&page->view());
      ASSERT_NE(scroll, nullptr);
      auto texts = subviewsOf<TextView>(page->view());
      ASSERT_EQ(texts.size(), 1u);
      // The content must reach the bottom of the text view and of every direct label, so scrolling
      // shows them all.
      EXPECT_GE(scroll->contentSize().height, texts[0]->frame().maxY());
      for (auto* label : subviewsOf<Label>(page->view()))
        EXPECT_GE(scroll->contentSize().height, label->frame().maxY());
    }
  }
}

TEST_F(GuideTest, ContactsImportSeesWhatTheKeyboardImportedSinceTheLastVisit) {
  SettingsStore keyboard(group()->filePath());  // the keyboard's process
  auto visit = [] {
    auto page = std::make_shared<KLPhoneImportViewController>();
    page->view();
    return subviewsOf<Label>(page->view()).size();
  };
  EXPECT_EQ(visit(), 3u);  // instructions; "getuserphone" reset to 0
  EXPECT_EQ(keyboard.integerForKey("getuserphone"), 0);
  // The keyboard's write is synchronized to the file, so the next visit's fresh read sees 1.
  keyboard.setInteger(1, "getuserphone");
  ASSERT_TRUE(keyboard.synchronize());
  EXPECT_EQ(visit(), 1u);  // the done message
  EXPECT_EQ(keyboard.integerForKey("getuserphone"), 1);
  // The visit leaves 1 in place rather than resetting it to 0.
  EXPECT_EQ(SettingsStore(group()->filePath()).integerForKey("getuserphone"), 1);
}

class PlanPageTest : public AppFixture {
 protected:
  std::shared_ptr<KLUserExperienceController> open() {
    auto page = std::make_shared<KLUserExperienceController>();
    nav_ = std::make_shared<NavigationController>(page);
    shown_ = std::make_unique<Shown>(nav_);
    return page;
  }
  std::shared_ptr<NavigationController> nav_;
  std::unique_ptr<Shown> shown_;
};

TEST_F(PlanPageTest, OpeningOutOfThePlanAsksForConsent) {
  // Answer 0 cancels and leaves user_experience absent. Answer 1 stores 1 and turns the switch on.
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    TemporaryHome home;
    Alert::reset();
    auto page = open();
    ASSERT_NE(page->switchView(), nullptr);
    EXPECT_FALSE(page->switchView()->isOn());
    ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
    auto alert = Alert::visibleAlerts()[0];
    EXPECT_EQ(alert->title(), "参与用户体验计划");
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"取消", "确定"}));
    // substr counts bytes, and these 6 bytes are the two 3-byte UTF-8 characters being compared.
    EXPECT_EQ(alert->message().substr(alert->message().size() - 6), "方。");
    alert->tapButton(answer);
    EXPECT_EQ(page->switchView()->isOn(), answer == 1);
    SettingsStore reader(group()->filePath());
    if (answer == 1)
      EXPECT_EQ(reader.integerForKey("user_experience"), 1);
    else
      EXPECT_TRUE(reader.objectForKey("user_experience").isNull());
  }
}

// Leaving is the person's choice: the switch turns the plan off and nothing asks them back
// in; the switch turned on again joins at once.
TEST_F(PlanPageTest, InThePlanNoAlertAndTurningOffJustTurnsItOff) {
  TemporaryHome home;
  Alert::reset();
  // A stored 1 means the person is in the plan: the page opens with the switch on and no consent
  // alert.
  group()->setInteger(1, "user_experience");
  auto page = open();
  EXPECT_TRUE(page->switchView()->isOn());
  EXPECT_TRUE(Alert::visibleAlerts().empty());
  shown_->driver().tap(*page->switchView());
  EXPECT_FALSE(page->switchView()->isOn());
  EXPECT_EQ(SettingsStore(group()->filePath()).integerForKey("user_experience"), 0);
  EXPECT_TRUE(Alert::visibleAlerts().empty());
  shown_->driver().tap(*page->switchView());
  // Turning the switch back on stores 1 without asking again.
  EXPECT_EQ(SettingsStore(group()->filePath()).integerForKey("user_experience"), 1);
  EXPECT_TRUE(Alert::visibleAlerts().empty());
}

}  // namespace
}  // namespace pavona
