/*
 * Builds the time or date pop-up: a cover, four option rows texted by optionTexts for one moment,
 * and a close button. Tapping an option sends its title to the delegate and removes the pop-up.
 * The close button only removes it.
 */
#include "keyboard/host/KLTimeView.h"

#include "keyboard/host/KLPopUpOptions.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"

namespace pavona {

namespace {

// The 24-hour clock: a 12-hour hour without an AM/PM marker would read 02:05 at 14:05.
constexpr const char* kTimePatterns[4] = {"HH:mm", "yyyy-MM-dd HH:mm", "yyyy.MM.dd  HH:mm",
                                          "yyyy年M月d日 HH:mm"};
constexpr const char* kDatePatterns[4] = {"M月d日", "yyyy-MM-dd", "yyyy.MM.dd", "yyyy年M月d日"};

}  // namespace

std::array<std::string, 4> KLTimeView::optionTexts(double secondsSince1970, int style) {
  // Style 1 selects the date patterns; any other value falls back to the time patterns.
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
  // The moment is read once, so all four options render the same instant.
  const auto texts = optionTexts(platform::Clock::now(), style);
  for (int i = 0; i < 4; ++i) {
    KLPopUpOptions::addOption(*this, i, 4, KLPopUpOptions::optionImage(i, 4), texts[i],
                              [this](platform::Button& b) { timeStyleAction(b); });
  }
  KLPopUpOptions::addCloseButton(*this, [this] { closeAction(); });
}

void KLTimeView::timeStyleAction(platform::Button& option) {
  // The delegate may drop its reference to us; stay alive until we are off the panel.
  auto keep = weak_from_this().lock();
  if (auto* d = delegate_.get()) d->showTime(option.title().value_or(""));
  // Removal comes after the report, with keep holding this view alive through both steps.
  removeFromSuperview();
}

void KLTimeView::closeAction() {
  // Same guard as in timeStyleAction: removal may drop the last owner.
  auto keep = weak_from_this().lock();
  removeFromSuperview();
}

}  // namespace pavona
