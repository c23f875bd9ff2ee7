#include "app/FirstLaunchViewController.h"

#include "app/AppInfo.h"
#include "app/KLSettingTableViewController.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace platform;

std::string FirstLaunchViewController::pictureName(int page, double height) {
  const char* set = height < 500 ? "_4" : height < 600 ? "_5" : height < 700 ? "_6" : "_6plus";
  return "page" + std::to_string(page) + set;
}

void FirstLaunchViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const Rect bounds = view().bounds();
  const double W = bounds.width(), H = bounds.height();

  scrollView_ = std::make_shared<ScrollView>(bounds);
  scrollView_->setPagingEnabled(true);
  scrollView_->setContentSize({4 * W, H});
  scrollView_->setShowsHorizontalScrollIndicator(false);
  view().addSubview(scrollView_);

  // Each picture's words, its headline and the line under it, are its accessibility label.
  static const char* const kPictureWords[] = {
      "拼音输入，又快又准。整句联想，越用越懂你", "九宫格、全键盘，随心切换。单手也能轻松打字",
      "表情、颜文字，一键发送。解锁更多趣味表情", "青岚输入法。开启之后，在任意应用里使用"};
  // The pictures are drawn for upright phones. On a page of other proportions (a turned
  // phone, a tablet) a picture keeps its own and is drawn whole in the middle, over its wash
  // stretched across the page as the view's backing, rather than stretched itself.
  auto picture = [&](int page, Rect frame) {
    auto view = std::make_shared<ImageView>(Image::named(pictureName(page, H)));
    view->setFrame(frame);
    view->setAccessibilityLabel(kPictureWords[page - 1]);
    view->setContentMode(ContentMode::ScaleAspectFit);
    view->layer().contents = Image::named(page == 4 ? "welcome_wash_last" : "welcome_wash");
    return view;
  };
  for (int i = 0; i < 3; ++i) scrollView_->addSubview(picture(i + 1, {i * W, 0, W, H}));
  auto last = std::make_shared<View>(Rect{3 * W, 0, W, H});
  last->addSubview(picture(4, {0, 0, W, H}));
  scrollView_->addSubview(last);

  btnJoin_ = Button::create(ButtonType::Custom, {(W - 140) / 2, H - 100, 140, 18});
  btnJoin_->setImage(Image::named("join_unchecked"), ControlStateNormal);
  btnJoin_->setImage(Image::named("join_checked"), ControlStateSelected);
  btnJoin_->setTitle("加入用户体验计划", ControlStateNormal);
  btnJoin_->titleLabel().setFont(Font::systemFont(12));
  btnJoin_->setTitleColor(Color::white(0.4), ControlStateNormal);
  // Half the title's size between the box and its words, the pair still centred: drawn
  // side by side they touched.
  constexpr double kBoxGap = 6;
  btnJoin_->setImageEdgeInsets({0, -kBoxGap / 2, 0, kBoxGap / 2});
  btnJoin_->setTitleEdgeInsets({0, kBoxGap / 2, 0, -kBoxGap / 2});
  btnJoin_->addTarget(this, ControlEventTouchUpInside, [this](Control& sender, const Event*) {
    btnJoinClicked(static_cast<Button&>(sender));
  });
  // Unticked: joining uploads what the person typed, which only their own tap may allow.
  btnJoin_->setSelected(false);
  last->addSubview(btnJoin_);

  btnStart_ = Button::create(ButtonType::Custom, {(W - 140) / 2, H - 70, 140, 40});
  btnStart_->setTitle("开启青岚输入法", ControlStateNormal);
  btnStart_->titleLabel().setFont(Font::systemFont(15));
  btnStart_->setBackgroundImage(UIImageAdditions::resizableImage("qwerty_send"),
                                ControlStateNormal);
  btnStart_->addTarget(this, ControlEventTouchUpInside, [this](Control& sender, const Event*) {
    btnStartClicked(static_cast<Button&>(sender));
  });
  last->addSubview(btnStart_);
}

void FirstLaunchViewController::btnJoinClicked(Button& sender) {
  sender.setSelected(!sender.isSelected());
}

void FirstLaunchViewController::btnStartClicked(Button&) {
  auto group = SettingsStore::appGroup();
  group->setInteger(btnJoin_ && btnJoin_->isSelected() ? 1 : 0, AppInfo::kUserExperience);
  group->setString("NO", AppInfo::kIsFirstLaunched);
  group->synchronize();
  auto nav =
      std::make_shared<NavigationController>(std::make_shared<KLSettingTableViewController>());
  presentViewController(nav, true, [] {});
}

}  // namespace pavona
