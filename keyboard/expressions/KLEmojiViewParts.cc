// The host's parts, made in code: the same outlets, tags, titles and action wiring for every
// host, laid out by layoutSubviews for whatever size the key panel gives it.
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/ui/KLPalette.h"

namespace pavona {

using namespace pavona::platform;

namespace {

// The back key's width; the four tabs share what is left of the menu bar equally.
constexpr double kBackWidth = 50;
// Height of the full-access hint and its inset from each side of the host.
constexpr double kAlertHeight = 40;
constexpr double kAlertInset = 8;
// Tab titles in tab order: title i goes to the tab with tag i + 1.
const char* const kTabTitles[] = {"表情", "字符画", "表情串", "表情字"};

// A plain text button whose title turns to the brand colour while pressed or selected, which is
// how the chosen tab stands out.
std::shared_ptr<Button> makeTextButton(const std::string& title, double fontSize) {
  auto button = Button::create(ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(KLPalette::kInk);
  button->setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
  button->setTitleColor(KLPalette::kBrand, ControlStateSelected);
  button->titleLabel().setFont(Font::systemFont(fontSize));
  return button;
}

}  // namespace

// Builds the parts at once, so the menu bar, tabs, send key and hint exist before any accessor is
// used; the pages and the delete button are not made here.
KLEmojiView::KLEmojiView(Rect frame) : View(frame) { buildParts(); }

// Parts are added in this order, so the hint, added last, lies above the menu bar and the floating
// send key.
void KLEmojiView::buildParts() {
  setBackgroundColor(Color::whiteColor());
  setClipsToBounds(true);

  menuBar_ = std::make_shared<View>();
  menuBarBg_ = std::make_shared<ImageView>();
  menuBar_->addSubview(menuBarBg_);
  btnBack_ = Button::create(ButtonType::Custom);
  btnBack_->setImage(Image::named("emoji_back_arrow"), ControlStateNormal);
  btnBack_->addTarget(this, ControlEventTouchUpInside,
                      [this](Control&, const Event*) { btnBackClicked(); });
  menuBar_->addSubview(btnBack_);
  for (int i = 0; i < 4; ++i) {
    auto tab = makeTextButton(kTabTitles[i], 14);
    // Tags 1 to 4 equal the Tab values, and the tapped button itself is handed to btnMenuClicked.
    tab->setTag(i + 1);
    tab->addTarget(this, ControlEventTouchUpInside, [this](Control& sender, const Event*) {
      btnMenuClicked(static_cast<Button&>(sender));
    });
    menuBar_->addSubview(tab);
    tabs_[i] = tab;
  }
  addSubview(menuBar_);

  // A clear holder for the delete key; layoutSubviews fills it with deleteButton_ once that
  // exists.
  deleteView_ = std::make_shared<View>();
  deleteView_->setBackgroundColor(Color::clear());
  addSubview(deleteView_);

  btnSend_ = Button::create(ButtonType::Custom);
  btnSend_->setTitleColor(Color::whiteColor());
  btnSend_->titleLabel().setFont(Font::systemFont(15));
  // The return key's look on the key panels: blue, white while pressed.
  auto* resources = KLResourceManager::sharedManager().get();
  btnSend_->setBackgroundImage(resources->sendImageBack());
  btnSend_->setBackgroundImage(resources->buttonWhiteBackground(), ControlStateHighlighted);
  btnSend_->setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
  btnSend_->addTarget(this, ControlEventTouchUpInside,
                      [this](Control&, const Event*) { btnSendClicked(); });
  addSubview(btnSend_);

  alertView_ = std::make_shared<View>();
  alertViewBg_ = std::make_shared<ImageView>();
  alertView_->addSubview(alertViewBg_);
  alertLabel_ = std::make_shared<Label>();
  alertLabel_->setText("开启“允许完全访问”后，可更新和解锁更多表情");
  alertLabel_->setFont(Font::systemFont(12));
  alertLabel_->setTextColor(KLPalette::kSecondaryText);
  // Two lines where one is too narrow (a 320-point phone): the sentence is never cut.
  alertLabel_->setNumberOfLines(2);
  alertLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  alertView_->addSubview(alertLabel_);
  alertSettings_ = makeTextButton("去设置", 12);
  alertSettings_->addTarget(this, ControlEventTouchUpInside,
                            [this](Control&, const Event*) { btnGoSettingsClicked(); });
  alertView_->addSubview(alertSettings_);
  alertClose_ = makeTextButton("关闭", 12);
  alertClose_->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { btnCloseClicked(); });
  alertView_->addSubview(alertClose_);
  addSubview(alertView_);

  // Frames are set right away from the constructor's frame; later sizes come through
  // layoutSubviews again.
  layoutSubviews();
}

void KLEmojiView::layoutSubviews() {
  const double width = bounds().width();
  const double height = bounds().height();

  menuBar_->setFrame({0, 0, width, kMenuBarHeight});
  menuBarBg_->setFrame({0, 0, width, kMenuBarHeight});
  btnBack_->setFrame({0, 0, kBackWidth, kMenuBarHeight});
  // Example: a 320-point host gives (320 - 50) / 4 = 67.5 points per tab, the first starting at x
  // 50.
  const double tabWidth = (width - kBackWidth) / 4;
  for (int i = 0; i < 4; ++i) {
    tabs_[i]->setFrame({kBackWidth + i * tabWidth, 0, tabWidth, kMenuBarHeight});
  }

  // The pages fill the host below the menu bar (their constraints say the same), and below
  // the full-access hint while it shows, which would otherwise hide their first row.
  const bool hint = alertView_ && !alertView_->isHidden();
  // With the hint the pages start at 40 + 40 + 8 = 88: the hint spans 44 to 84, leaving 4 points
  // below it; without it they start at 40.
  const double top = kMenuBarHeight + (hint ? kAlertHeight + 8 : 0);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]) pages_[i]->setFrame({0, top, width, height - top});
    // The constraint keeps only the offset below the menu bar (48 or 0), and is written only when
    // it differs.
    if (pageTops_[i] && pageTops_[i]->constant() != top - kMenuBarHeight)
      pageTops_[i]->setConstant(top - kMenuBarHeight);
  }

  // Both floating keys share this x: 320 - 52 - 6 = 262 on a 320-point host.
  const double keyX = width - kKeyWidth - kKeyMargin;
  btnSend_->setFrame({keyX, height - kKeyHeight - kKeyMargin, kKeyWidth, kKeyHeight});
  // The delete key sits one key height plus margin above the send key: for height 216, send at y
  // 172 and delete at 128.
  deleteView_->setFrame({keyX, height - 2 * (kKeyHeight + kKeyMargin), kKeyWidth, kKeyHeight});
  if (deleteButton_) deleteButton_->setFrame({0, 0, kKeyWidth, kKeyHeight});

  const double alertWidth = width - 2 * kAlertInset;
  // Example for width 320: the hint is 304 wide; the label takes x 10 to 194, the settings key 196
  // to 248 and the close key 252 to 296.
  alertView_->setFrame({kAlertInset, kMenuBarHeight + 4, alertWidth, kAlertHeight});
  alertViewBg_->setFrame({0, 0, alertWidth, kAlertHeight});
  alertLabel_->setFrame({10, 0, alertWidth - 120, kAlertHeight});
  alertSettings_->setFrame({alertWidth - 108, 6, 52, kAlertHeight - 12});
  alertClose_->setFrame({alertWidth - 52, 6, 44, kAlertHeight - 12});
}

}  // namespace pavona
