// Composing on the QWERTY panel: letters build the pinyin, each keystroke queues a search on
// one serial background queue, and the main thread shows only the result made for the pinyin
// that is still being composed.
#include <algorithm>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Shared.h"
#include "platform/StepSequence.h"
#include "platform/TextMeasurer.h"

namespace pavona {
namespace {

platform::Shared<platform::DispatchQueue>& queueSlot() {
  static platform::Shared<platform::DispatchQueue> queue(
      [] { return std::make_shared<platform::DispatchQueue>("keyboard.26key.search"); });
  return queue;
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The end of the spelled pinyin that can show: the pinyin line cuts off the head of what does
// not fit, and no line is wider than the screen, where no glyph of its font is narrower than a
// quarter of its size. A composition of thousands of letters is then split and measured for
// that end alone, and a keystroke costs the same at any length.
std::string shownTail(const std::string& spelled) {
  const platform::Rect screen = platform::Screen::main().bounds();
  const double widest = std::max(screen.width(), screen.height());
  const double narrowestGlyph = KLCandidateView::pinyinLineFont().pointSize / 4;
  const auto fits = static_cast<std::size_t>(widest / std::max(1.0, narrowestGlyph)) + 1;
  return spelled.size() <= fits ? spelled : spelled.substr(spelled.size() - fits);
}

// The letters past the syllables the engine decodes come back as one last segment: for the
// eye only, that tail is split into syllables of the syllable table, longest first.
std::string spelledWithSplitTail(const std::string& spelled) {
  constexpr std::size_t kLongestSyllable = 6;
  const auto cut = spelled.rfind('\'');
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  if (spelled.size() - start <= kLongestSyllable) return spelled;
  const auto table = KLResourceManager::sharedManager()->pinyinNumbers();
  if (!table) return spelled;
  auto isSyllable = [&](std::string_view text) {
    const auto row = table->find(text.substr(0, 1));
    if (row == table->end()) return false;
    for (const KLSyllableDigits& entry : row->second) {
      if (entry.syllable == text) return true;
    }
    return false;
  };
  std::string out = spelled.substr(0, start);
  std::size_t at = start;
  while (at < spelled.size()) {
    std::size_t length = std::min(kLongestSyllable, spelled.size() - at);
    while (length > 1 && !isSyllable(std::string_view(spelled).substr(at, length))) --length;
    if (at > start) out += '\'';
    out += spelled.substr(at, length);
    at += length;
  }
  return out;
}

}  // namespace

// ---- Search queue -------------------------------------------------------------------------

std::shared_ptr<platform::DispatchQueue> KL26KeyBoardView::searchQueue() {
  return queueSlot().shared();
}

void KL26KeyBoardView::setSearchQueueForTesting(std::shared_ptr<platform::DispatchQueue> queue) {
  queueSlot().replace(std::move(queue));
}

// ---- Letters and search ------------------------------------------------------------------

void KL26KeyBoardView::buttonClicked(platform::Button& key) {
  // Only the 26 letter keys type; the "@" key and strangers are refused here.
  const KLKeyRow* row = keyRow(key);
  if (!row || row->action != KLKeyAction::kLetter || !row->title) return;
  const std::string letter = *row->title;
  if (!mode_.chinese()) {
    typeEnglishLetter(letter);
    return;
  }
  playSound();
  // Composing closes an open list, as its key does.
  if (mode_.list == QwertyList::kSymbols) symbolBtnClicked();
  if (mode_.list == QwertyList::kNumbers) numberBtnClicked();
  composition_.type(letter);
  getWordByPingYin(composition_.letters());
  removeBubbleView();
}

void KL26KeyBoardView::getWordByPingYin(const std::string& pinyin) {
  if (pinyin.empty()) return;
  platform::Owner owner(this);
  auto loop = platform::RunLoop::main();
  searches_.group().async(*searchQueue(), [pinyin, owner, loop, self = this,
                                           searcher = searching()] {
    SearchOutcome outcome = getStrThread(*searcher, pinyin);
    loop->post([self, outcome = std::move(outcome)] { self->setCandidateViewWithArray(outcome); },
               owner);
  });
}

KL26KeyBoardView::SearchOutcome KL26KeyBoardView::getStrThread(KLSearching& search,
                                                               const std::string& pinyin) {
  return QwertyComposition::search(search, pinyin);
}

void KL26KeyBoardView::setCandidateViewWithArray(const SearchOutcome& outcome) {
  // Dropped when a later keystroke, a delete or a commit changed the composition meanwhile.
  if (auto list = composition_.show(outcome)) updateCandidates(*list, KLCandidateListType::kWords);
}

// ---- Showing lists -------------------------------------------------------------------------

void KL26KeyBoardView::updateCandidates(KLCandidateListRef list) {
  updateCandidates(std::move(list), candidateView_->type());
}

void KL26KeyBoardView::updateCandidates(KLCandidateListRef list, KLCandidateListType type) {
  // An empty bar ends the composition it showed.
  if (!list || list->empty()) composition_.clear();
  showCandidates(std::move(list), type);
}

void KL26KeyBoardView::showCandidates(KLCandidateListRef list, KLCandidateListType type) {
  if (list && !list->empty()) {
    getSplPyinYin();
  } else {
    clearPinyinLabel();
  }
  pinyinLabel_->setHidden(KLDeviceUtil::tabletIdiom());
  auto* strip = selectView();
  if (strip) {
    // The tablet strip shows the pinyin words and the spelled pinyin over the first one.
    if (type == KLCandidateListType::kWords) {
      strip->setCandidates(list);
      if (list && !list->empty()) {
        strip->setPinyin(pinyinLabel_->text(), candidateText(list->front()), std::nullopt,
                         std::nullopt);
      } else {
        strip->setPinyin(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
      }
    } else {
      strip->setCandidates(nullptr);
      strip->setPinyin(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    }
  }
  candidateView_->reSetCandidateByArray(std::move(list), type);
  // The spelled pinyin takes the room the first candidate now leaves it.
  if (!composition_.empty()) placePinyinLabel();
  showStripColumn();
}

void KL26KeyBoardView::showStripColumn() {
  auto* strip = selectView();
  if (strip == nullptr) return;
  // The bar's symbol list is the column's own list: shown there, the column would draw it a
  // second time beside it.
  const auto& shown = candidateView_->wordArray();
  if (candidateView_->type() == KLCandidateListType::kSymbols && shown && !shown->empty()) {
    strip->setLeftCandidates(nullptr);
    return;
  }
  auto symbols = std::make_shared<KLCandidateList>();
  for (const auto& s : looksOf(mode_).chineseArea ? chineseSymbolArray() : englishSymbolArray())
    symbols->push_back(s);
  strip->setLeftCandidates(symbols);
}

void KL26KeyBoardView::refreshSelectView() { showStripColumn(); }

void KL26KeyBoardView::setSelectView(platform::TrackedRef<KLIPadSelectionView> view) {
  KLKeyboardBaseView::setSelectView(std::move(view));
  updateCandidates(nullptr);
}

bool KL26KeyBoardView::listShowsWords() const {
  const auto& list = candidateView_->wordArray();
  return candidateView_->type() == KLCandidateListType::kWords && list && !list->empty();
}

void KL26KeyBoardView::getSplPyinYin() {
  if (composition_.empty()) {
    clearPinyinString();
    return;
  }
  const std::string spelled = spelledWithSplitTail(shownTail(composition_.spelled()));
  setPinyinLabelString(spelled);
  placePinyinLabel();
  if (auto* strip = selectView()) strip->setPinyinLabelText(spelled, std::nullopt, std::nullopt);
}

void KL26KeyBoardView::placePinyinLabel() {
  if (mode_.list != QwertyList::kNone) {
    pinyinLabel_->setFrame({});
  } else if (pinyinLabel_->candidateStatus() == KLCandidateStatus::kExpanded) {
    pinyinLabel_->setFrame(expandedPinyinFrame());
  } else {
    pinyinLabel_->setFrame(collapsedPinyinFrame());
  }
}

platform::Rect KL26KeyBoardView::collapsedPinyinFrame() const {
  // The bar's thin top line, over the words and up to the expand key.
  double right = bounds().width() - 6;
  if (const auto* expand = candidateView_ ? candidateView_->pushBtn() : nullptr;
      expand != nullptr && !expand->isHidden())
    right = std::min(right, expand->convertRectToView(expand->bounds(), this).x() - 4);
  return {6, 0, std::max(0.0, right - 6), KLCandidateView::pinyinLineHeight()};
}

platform::Rect KL26KeyBoardView::expandedPinyinFrame() const {
  // The close key is a quarter of the bar wide: wider than 90 points on all but the 320-point
  // phones, where the header would run under it.
  double width = bounds().width() - 90;
  if (const auto* close = candidateView_ ? candidateView_->pushBtn() : nullptr)
    width = std::min(width, close->convertRectToView(close->bounds(), this).x() - 4);
  return {0, 0, width, barRowHeight(iPadMode())};
}

void KL26KeyBoardView::setPinyinLabelString(const std::string& text) {
  const std::string trimmed = trim(text);
  pinyinLabel_->setText(
      pinyinLabel_->candidateStatus() == KLCandidateStatus::kExpanded ? "  " + trimmed : trimmed);
}

void KL26KeyBoardView::clearPinyinString() {
  composition_.clear();
  clearPinyinLabel();
}

void KL26KeyBoardView::clearPinyinLabel() {
  pinyinLabel_->setFrame({});
  setPinyinLabelString("");
}

std::optional<std::string> KL26KeyBoardView::getPingYinFormData() {
  return KLDataOperate::getDataOperate()->getImePingyin();
}

// ---- Deleting ------------------------------------------------------------------------------

void KL26KeyBoardView::clearBtnClicked() {
  if (!mode_.chinese()) {
    if (auto* d = delegate()) d->twentySixclearTextAction();
    return;
  }
  if (composition_.deleteLetter()) {
    getWordByPingYin(composition_.letters());
    if (!composition_.empty()) return;
    if (listShowsWords()) updateCandidates(nullptr);
    clearPinyinString();
    return;
  }
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
  if (auto* d = delegate()) d->twentySixclearTextAction();
}

void KL26KeyBoardView::delAllAction() {
  if (!mode_.chinese() || composition_.empty()) return;
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
}

void KL26KeyBoardView::warmUp(platform::StepSequence& start) {
  // On the main thread, where the list is shown: fonts loaded elsewhere keep memory there.
  start.beside(nullptr, [this, owner = platform::Owner(this)] {
    if (!owner.alive()) return;
    KLCandidateView::loadListFonts();
    warmUpViews();
  });
  auto queue = searchQueue();
  if (auto loads = search().letterWarmUp()) start.then(queue, std::move(loads));
  // Queued only once the loads are done: a key typed meanwhile is searched first, not after it.
  if (auto practice = search().letterSearchWarmUp()) start.then(queue, std::move(practice));
}

void KL26KeyBoardView::endComposition() {
  const bool composing = !composition_.empty() || listShowsWords();
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
  // Only a search of ours needs undoing; asking otherwise would open the decoder for nothing.
  if (composing) search().resetLetterSearch();
}

}  // namespace pavona
