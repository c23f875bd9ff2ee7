/*
 * The containing application's share page, built in code: a line of text over four coloured share
 * controls, each of which calls share with its platform name. share first sets the pending
 * expression pack's unlock flag in the app-group store, then hands the content from shareContent
 * to the sharing kit. Its callback does nothing once the page is gone; on success it writes the
 * application's own setting and shows the alert. willShowShareScreen restyles a kit screen before
 * it appears.
 */
#include "keyboard/expressions/KLShareViewController.h"

#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLProductInfo.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Alert.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace pavona::platform;

namespace {

// A share control's title and background colour; kTargets lists them in the order the four actions
// are wired below.
struct Target {
  const char* title;
  Color color;
};
const Target kTargets[] = {{"新浪微博", KLPalette::kShareWeibo},
                           {"微信好友", KLPalette::kShareWeChat},
                           {"朋友圈", KLPalette::kShareMoments},
                           {"QQ空间", KLPalette::kShareQzone}};

}  // namespace

// The page's view, made in code: a line of text and the four share controls.
void KLShareViewController::loadView() {
  // The page starts at 320 by 568 points; the autoresizing mask lets it take whatever size it is
  // given.
  auto view = std::make_shared<View>(Rect{0, 0, 320, 568});
  view->setBackgroundColor(KLPalette::kShareBackground);
  view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

  label_ = std::make_shared<Label>(Rect{20, 32, 280, 24});
  label_->setText("分享青岚输入法给好友，解锁全部表情");
  label_->setFont(Font::systemFont(16));
  label_->setTextColor(KLPalette::kInk);
  label_->setTextAlignment(TextAlignment::Center);
  label_->setAutoresizingMask(AutoresizingFlexibleWidth);
  view->addSubview(label_);

  // The four controls in two columns, kept together in the middle of any page width.
  auto grid = std::make_shared<View>(Rect{20, 84, 280, 120});
  grid->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
  view->addSubview(grid);
  for (int i = 0; i < 4; ++i) {
    auto button = Button::create(ButtonType::Custom, {(i % 2) * 150.0, (i / 2) * 70.0, 130, 50});
    button->setTitle(kTargets[i].title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel().setFont(Font::systemFont(16));
    button->setBackgroundColor(kTargets[i].color);
    button->layer().cornerRadius = 6;
    // Tags run 1 to 4, so none of them is the default tag 0.
    button->setTag(i + 1);
    grid->addSubview(button);
    buttons_[i] = button;
  }
  // The index in buttons_ decides the action, so buttons_[0] through buttons_[3] must keep the
  // order of kTargets.
  buttons_[0]->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { wenboAction(); });
  buttons_[1]->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { friendAction(); });
  buttons_[2]->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { weiXFriendsAction(); });
  buttons_[3]->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { kongjianAction(); });
  setView(view);
}

void KLShareViewController::viewDidLoad() {
  setTitle(kPageTitle);
  label_->setAdjustsFontSizeToFitWidth(true);
}

void KLShareViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* navigation = navigationController())
    navigation->backButton().setTitleColor(KLPalette::kBrand);
}

void KLShareViewController::unlockEmoji() {
  auto group = SettingsStore::appGroup();
  const auto pending = group->stringForKey(KLSettings::kSharedFilename);
  // Only these three file names pick a single flag; any other value, empty or unknown, gives
  // nullptr and leads to the else branch.
  const char* flag = pending == "EmojiWord.plist"     ? KLSettings::kEmojiWordUnlocked
                     : pending == "EmojiString.plist" ? KLSettings::kEmojiStringUnlocked
                     : pending == "EmojiImage.plist"  ? KLSettings::kEmojiImageUnlocked
                                                      : nullptr;
  if (flag != nullptr) {
    group->setBool(true, flag);
    // The pending name is emptied only when it named a pack. When nothing matched, all three flags
    // are set and the stored name stays as it was.
    group->setString("", KLSettings::kSharedFilename);
  } else {
    group->setBool(true, KLSettings::kEmojiWordUnlocked);
    group->setBool(true, KLSettings::kEmojiStringUnlocked);
    group->setBool(true, KLSettings::kEmojiImageUnlocked);
  }
  // The keyboard is another process and reads the file: write it now.
  group->synchronize();
}

ShareKit::Content KLShareViewController::shareContent(const std::string& platform) {
  ShareKit::Content content;
  // Only Sina Weibo and QZone get the web address after the greeting, as "greeting address"; the
  // other two rely on content.url for it.
  const bool withAddress = platform == kSinaWeibo || platform == kQZone;
  content.text = withAddress ? std::string(kGreeting) + " " + KLProductInfo::kWebAddress
                             : std::string(kGreeting);
  content.defaultText = kGreeting;
  content.title = kShareTitle;
  content.url = KLProductInfo::kWebAddress;
  // Sina Weibo alone gets its own description; every other platform repeats the greeting.
  content.description = platform == kSinaWeibo ? kWeiboDescription : kGreeting;
  content.image = Image::named("default_logo@3x.png");
  return content;
}

// logFailure is false for Sina Weibo, so a failed Weibo share writes no warning; the other three
// log it.
void KLShareViewController::wenboAction() { share(kSinaWeibo, false); }
void KLShareViewController::friendAction() { share(kWechatSession, true); }
void KLShareViewController::weiXFriendsAction() { share(kWechatTimeline, true); }
void KLShareViewController::kongjianAction() { share(kQZone, true); }

void KLShareViewController::share(const std::string& platform, bool logFailure) {
  // The unlock runs before the kit is called, so it happens whether the share later succeeds,
  // fails or is cancelled.
  unlockEmoji();
  Owner owner(this);
  ShareKit::share(platform, shareContent(platform),
                  [this, owner, logFailure](ShareKit::Result result) {
                    // The owner guard keeps the callback from touching this page if it was
                    // destroyed while the kit was open.
                    if (!owner.alive()) return;
                    if (result == ShareKit::Result::Success) {
                      shareSucceeded();
                    } else if (result == ShareKit::Result::Fail && logFailure) {
                      // The error is read from the kit after the failure, not from the result.
                      ShareKit::Error error = ShareKit::error();
                      Log::warning("share", "发布失败!error code == " + std::to_string(error.code) +
                                                ", error code == " + error.description);
                    }
                  });
}

void KLShareViewController::shareSucceeded() {
  // This is the application's standard store, not the app-group store that unlockEmoji writes.
  auto store = SettingsStore::standard();
  store->setBool(true, KLSettings::kShowedState);
  store->synchronize();
  showMessage();
}

void KLShareViewController::showMessage() {
  std::make_shared<Alert>("分享成功", "", std::vector<std::string>{"确认"})->show();
}

void KLShareViewController::willShowShareScreen(NavigationController& screen) {
  screen.navigationBar().setBackgroundColor(Color::whiteColor());
  // Both bar buttons are null-checked, because a kit screen may have either one missing.
  if (auto page = screen.topViewController()) {
    auto& item = page->navigationItem();
    if (item.leftButton) item.leftButton->setTitleColor(Color::black());
    if (item.rightButton) item.rightButton->setTitleColor(Color::black());
    item.title = kShareTitle;
  }
  screen.titleLabel().setText(kShareTitle);
  screen.titleLabel().setTextColor(Color::black());
  screen.titleLabel().setFont(Font::boldSystemFont(17));
  screen.titleLabel().setBackgroundColor(Color::clear());
}

}  // namespace pavona
