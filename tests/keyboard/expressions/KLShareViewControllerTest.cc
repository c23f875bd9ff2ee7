/*
 * Checks the share page: its back key when pushed, which emoji packs unlock, what each share does
 * on each outcome, and the content and styling it hands to the share screen. The fixture resets
 * the ShareKit and Alert fakes and grants full access. It captures every log line into logged_ and
 * builds the page at 320x568 with viewDidLoad already run; the destructor restores the earlier
 * sink and resets ShareKit again. Share outcomes are scripted with ShareKit::setResult and
 * setError, and ShareKit::shares records each request so the platform used can be checked.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/expressions/KLShareViewController.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/ShareKit.h"
#include "platform/TouchDriver.h"
#include "tests/platform/UiFixture.h"

namespace pavona {
namespace {

using namespace pavona::platform;

class KLShareViewControllerTest : public UiFixture {
 protected:
  KLShareViewControllerTest() {
    ShareKit::reset();
    Alert::reset();
    Environment::setFullAccess(true);
    // setSink hands back the sink it replaces; it is kept so the destructor can restore it and
    // later tests log as before.
    previousSink_ = Log::setSink(
        [this](LogLevel, std::string_view, std::string_view line) { logged_.emplace_back(line); });
    page_ = std::make_shared<KLShareViewController>();
    page_->view().setFrame({0, 0, 320, 568});
    page_->viewDidLoad();
  }
  ~KLShareViewControllerTest() override {
    Log::setSink(previousSink_);
    ShareKit::reset();
  }
  // The app-group store holds the unlock flags and the pending pack name that the tests set and
  // read.
  static std::shared_ptr<SettingsStore> group() { return SettingsStore::appGroup(); }

  std::shared_ptr<KLShareViewController> page_;
  Log::Sink previousSink_;
  std::vector<std::string> logged_;
};

TEST_F(KLShareViewControllerTest, PushedOnAnyStackItsBackKeyIsChineseInTheProductsColour) {
  // Under a page that names no back title, as under one that does.
  for (const char* below : {"", "设置"}) {
    SCOPED_TRACE(below);
    auto root = std::make_shared<ViewController>();
    root->setTitle(below);
    auto navigation = std::make_shared<NavigationController>(root);
    navigation->view().setFrame({0, 0, 375, 667});
    navigation->pushViewController(std::make_shared<KLShareViewController>(), false);
    const Button& back = navigation->backButton();
    EXPECT_FALSE(back.isHidden());
    // An empty title below gives the default "返回"; a named page such as "设置" shows its own title.
    EXPECT_EQ(back.currentTitle(), *below ? below : "返回");
    // Product colour 182, 83, 76 on the 0–255 scale.
    EXPECT_EQ(back.currentTitleColor(), Color::rgb255(182, 83, 76));
  }
}

TEST_F(KLShareViewControllerTest, UnlocksThePendingPackOrAllThree) {
  struct Case {
    // Value of shared_filename before unlocking; none means the key is absent.
    std::optional<std::string> pending;
    bool word, string, image;
    // Expected shared_filename afterwards: none means still absent, "" means cleared.
    std::optional<std::string> after;
  };
  // A known pack name unlocks only that pack and clears the name; an absent, empty or unrecognised
  // name unlocks all three, and an unrecognised one is left as it was.
  for (const Case& c :
       {Case{"EmojiString.plist", false, true, false, ""},
        Case{"EmojiWord.plist", true, false, false, ""},
        Case{"EmojiImage.plist", false, false, true, ""},
        Case{std::nullopt, true, true, true, std::nullopt}, Case{"", true, true, true, ""},
        Case{"../../etc/passwd", true, true, true, "../../etc/passwd"}}) {
    SCOPED_TRACE(c.pending.value_or("(none)"));
    // All four keys are removed so no case inherits flags from the one before.
    for (const char* key : {"emojiword", "emojistring", "emojiimage", "shared_filename"}) {
      group()->removeObjectForKey(key);
    }
    if (c.pending) group()->setString(*c.pending, "shared_filename");
    // The store is flushed before unlocking so the page starts from what was just written.
    group()->synchronize();
    page_->unlockEmoji();
    // Stored in the file at once, where the keyboard reads it.
    SettingsStore fromFile(group()->filePath());
    EXPECT_EQ(fromFile.boolForKey("emojiword"), c.word);
    EXPECT_EQ(fromFile.boolForKey("emojistring"), c.string);
    EXPECT_EQ(fromFile.boolForKey("emojiimage"), c.image);
    EXPECT_EQ(fromFile.stringForKey("shared_filename"), c.after);
  }
}

TEST_F(KLShareViewControllerTest, EveryShareUnlocksFirstWhateverItsOutcome) {
  TouchDriver driver(page_->viewPtr());
  struct Case {
    // Member-function pointer that returns the button to tap for this case.
    Button& (KLShareViewController::*button)();
    const char* platform;
    ShareKit::Result result;
    // Whether the success alert shows and showed_state becomes true.
    bool alert;
    bool logged;
  };
  // Cancel does nothing visible; success alerts for both platforms listed; a failure is logged for
  // wechatsession but not for sinaweibo.
  const std::vector<Case> cases = {
      {&KLShareViewController::qzoneButton, "qzone", ShareKit::Result::Cancel, false, false},
      {&KLShareViewController::momentsButton, "wechattimeline", ShareKit::Result::Success, true,
       false},
      {&KLShareViewController::friendButton, "wechatsession", ShareKit::Result::Fail, false, true},
      {&KLShareViewController::weiboButton, "sinaweibo", ShareKit::Result::Fail, false, false},
      {&KLShareViewController::weiboButton, "sinaweibo", ShareKit::Result::Success, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform));
    // Each case starts with the word pack pending and locked, no showed_state, no alerts and no
    // log lines.
    group()->setString("EmojiWord.plist", "shared_filename");
    group()->removeObjectForKey("emojiword");
    SettingsStore::standard()->removeObjectForKey("showed_state");
    Alert::reset();
    logged_.clear();
    ShareKit::setResult(c.result);
    // The same error is scripted every time; only the wechatsession failure is expected to write
    // it, as code 42 and message "no network".
    ShareKit::setError({42, "no network"});
    // Calls the member pointer on the page to fetch this case's button, then taps it.
    driver.tap((*page_.*c.button)());

    // The unlock has happened whatever the result: the word pack is on and the pending name
    // cleared to "".
    EXPECT_TRUE(group()->boolForKey("emojiword"));
    EXPECT_EQ(group()->stringForKey("shared_filename"), "");
    ASSERT_FALSE(ShareKit::shares().empty());
    EXPECT_EQ(ShareKit::shares().back().platform, c.platform);
    EXPECT_EQ(SettingsStore::standard()->boolForKey("showed_state"), c.alert);
    ASSERT_EQ(Alert::shownAlerts().size(), c.alert ? 1u : 0u);
    if (c.alert) {
      EXPECT_EQ(Alert::shownAlerts()[0]->title(), "分享成功");
      EXPECT_EQ(Alert::shownAlerts()[0]->buttons(), std::vector<std::string>{"确认"});
    }
    EXPECT_EQ(logged_.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_EQ(logged_[0], "发布失败!error code == 42, error code == no network");
    }
  }
}

TEST_F(KLShareViewControllerTest, ContentTitleAndStyledShareScreen) {
  EXPECT_EQ(page_->title(), "分享青岚输入法");
  auto weibo = KLShareViewController::shareContent("sinaweibo");
  EXPECT_EQ(weibo.title, "青岚输入法");
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // greeting.
  EXPECT_EQ(weibo.text.rfind(KLShareViewController::kGreeting, 0), 0u);
  EXPECT_NE(weibo.text, KLShareViewController::kGreeting);  // the address follows
  // The wechatsession text is exactly the greeting, with nothing appended.
  EXPECT_EQ(KLShareViewController::shareContent("wechatsession").text,
            KLShareViewController::kGreeting);
  EXPECT_EQ(weibo.url, KLShareViewController::shareContent("qzone").url);
  // Every target starts its text from the greeting; Sina Weibo describes the product.
  for (const char* target : {"sinaweibo", "wechatsession", "wechattimeline", "qzone"}) {
    SCOPED_TRACE(target);
    auto content = KLShareViewController::shareContent(target);
    EXPECT_EQ(content.defaultText, KLShareViewController::kGreeting);
    EXPECT_EQ(content.description, std::string(target) == "sinaweibo"
                                       ? KLShareViewController::kWeiboDescription
                                       : KLShareViewController::kGreeting);
  }

  // A share screen whose root page has a cancel button on the left, so its colour can be checked
  // after styling.
  auto editor = std::make_shared<ViewController>();
  auto cancel = Button::create();
  editor->navigationItem().leftButton = cancel;
  NavigationController screen(editor);
  // The screen's view is requested before the page styles it.
  screen.view();
  page_->willShowShareScreen(screen);
  EXPECT_EQ(screen.navigationBar().backgroundColor(), Color::whiteColor());
  EXPECT_EQ(cancel->titleColor(), Color::black());
  EXPECT_EQ(screen.titleLabel().text(), "青岚输入法");
  EXPECT_EQ(screen.titleLabel().font(), Font::boldSystemFont(17));
}

}  // namespace
}  // namespace pavona
