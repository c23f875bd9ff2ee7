#include "keyboard/host/KLMailView.h"

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KLPopUpOptions.h"

namespace pavona {

KLMailView::KLMailView(platform::Rect frame, const std::shared_ptr<KLNineKeyWord>& word,
                       int boardType)
    : platform::View(frame) {
  KLPopUpOptions::addCover(*this);
  const std::optional<std::string> key = word ? word->numberChar() : std::nullopt;
  // The tapped name, not the key alone: people who sound alike share a key.
  const std::optional<std::string> name = word ? word->hanzi() : std::nullopt;
  const KLWordDataType dataTypes[2] = {KLWordDataType::kContactName, KLWordDataType::kContactPhone};
  for (int i = 0; i < 2; ++i) {
    std::optional<std::string> title;
    if (key && name)
      title = KLUserDictOperate::getContactEntry(*key, *name, dataTypes[i], boardType);
    // Entered as shown: with the full-width colon the Chinese text around it takes.
    if (title && dataTypes[i] == KLWordDataType::kContactPhone) title = shownContactEntry(*title);
    KLPopUpOptions::addOption(*this, i, 2, KLPopUpOptions::optionImage(i, 2), title,
                              [this](platform::Button& b) { timeStyleAction(b); });
  }
  KLPopUpOptions::addCloseButton(*this, [this] { closeAction(); });
}

void KLMailView::timeStyleAction(platform::Button& option) {
  auto keep = weak_from_this().lock();
  if (auto* d = delegate_.get()) d->showMail(option.title());
  removeFromSuperview();
}

void KLMailView::closeAction() {
  auto keep = weak_from_this().lock();
  removeFromSuperview();
}

}  // namespace pavona
