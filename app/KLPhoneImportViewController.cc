#include "app/KLPhoneImportViewController.h"

#include <algorithm>

#include "app/AppInfo.h"
#include "platform/Label.h"
#include "platform/Screen.h"
#include "platform/ScrollView.h"
#include "platform/SettingsStore.h"
#include "platform/TextView.h"

namespace pavona {

using namespace platform;

void KLPhoneImportViewController::loadView() {
  AppPage::loadView();
  setView(std::make_shared<ScrollView>(view().bounds()));
}

void KLPhoneImportViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  view().setBackgroundColor(Color::whiteColor());
  setTitle("导入通讯录");
  auto group = SettingsStore::appGroup();
  const auto state = group->integerForKey(AppInfo::kGetUserPhone);
  const double AW = Screen::main().applicationFrame().width();

  auto label = [&](Rect frame, const char* text) {
    auto l = std::make_shared<Label>(frame);
    l->setNumberOfLines(0);
    l->setText(text);
    view().addSubview(l);
    return l;
  };
  auto first = label({10, 80, AW - 20, 80}, "");
  if (state == 1) {
    first->setText("您已成功导入通讯录词库，若需清除，请删除应用，重新安装。");
    auto text = std::make_shared<TextView>(Rect{0, 200, AW, 20});
    text->setHidden(true);
    view().addSubview(text);
    fitContent();
    return;
  }
  first->setText(
      "1、请先在系统设置中对青岚输入法开启“允许完全访问”，才能正常使用导入通讯录功能。开启步骤：");
  label({10, 160, AW - 20, 60}, "设置→通用→键盘→青岚输入法→允许完全访问");
  label({10, 210, AW - 20, 100},
        "2、在该界面调起“青岚输入法”面板。请点击允许访问通讯录，并请耐心等待导入完成。在导入过程"
        "中，请勿退出应用。");
  // The field the instructions send the user to: white on white it would not be seen, so it
  // has a hairline border.
  auto text = std::make_shared<TextView>(Rect{0, 310, AW, 20});
  text->layer().borderWidth = Screen::main().onePixel();
  text->layer().borderColor = Color::white(0.78);
  text->layer().cornerRadius = 4;
  view().addSubview(text);
  // With 0 and full access the keyboard offers the import again when it shows. The keyboard
  // may have imported (1) since the read above: the reset looks at the file's value then.
  group->update(AppInfo::kGetUserPhone,
                [](const PlistValue& now) { return now.asInteger() == 1 ? now : PlistValue(0); });
  fitContent();
}

void KLPhoneImportViewController::fitContent() {
  auto* scroll = dynamic_cast<ScrollView*>(&view());
  if (scroll == nullptr) return;
  double bottom = 0;
  for (const auto& sub : scroll->subviews()) {
    if (!sub->isHidden()) bottom = std::max(bottom, sub->frame().maxY());
  }
  constexpr double kBottomMargin = 10;
  scroll->setContentSize({scroll->bounds().width(), bottom + kBottomMargin});
}

}  // namespace pavona
