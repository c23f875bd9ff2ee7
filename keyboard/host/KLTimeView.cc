#include "keyboard/host/KLTimeView.h"

#include "keyboard/host/KLPopUpOptions.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"

namespace pavona {

namespace {

constexpr const char* kTimePatterns[4] = {"hh:mm", "yyyy-MM-dd hh:mm", "yyyy.MM.dd  hh:mm",
                                          "yyyy年M月d日 hh:mm"};
constexpr const char* kDatePatterns[4] = {"M月d日", "yyyy-MM-dd", "yyyy.MM.dd", "yyyy年M月d日"};

}  // namespace

std::array<std::string, 4> KLTimeView::optionTexts(double secondsSince1970, int style) {
  const auto& patterns = style == 1 ? kDatePatterns : kTimePatterns;
  std::array<std::string, 4> texts;
  for (int i = 0; i < 4; ++i) {
    platform::DateFormatter formatter(patterns[i]);
    formatter.setAMSymbol("AM");
    formatter.setPMSymbol("PM");
    texts[i] = formatter.stringFromDate(secondsSince1970);
  }
  return texts;
}

KLTimeView::KLTimeView(platform::Rect frame, int style) : platform::View(frame) {
  KLPopUpOptions::addCover(*this);
  const auto texts = optionTexts(platform::Clock::now(), style);
  for (int i = 0; i < 4; ++i) {
    KLPopUpOptions::addOption(*this, i, KLPopUpOptions::optionImage(i, 4), texts[i],
                              [this](platform::Button& b) { timeStyleAction(b); });
  }
  KLPopUpOptions::addCloseButton(*this, [this] { closeAction(); });
}

void KLTimeView::timeStyleAction(platform::Button& option) {
  // The delegate may drop its reference to us; stay alive until we are off the panel.
  auto keep = weak_from_this().lock();
  if (auto* d = delegate_.get()) d->showTime(option.title().value_or(""));
  removeFromSuperview();
}

void KLTimeView::closeAction() {
  auto keep = weak_from_this().lock();
  removeFromSuperview();
}

}  // namespace pavona
