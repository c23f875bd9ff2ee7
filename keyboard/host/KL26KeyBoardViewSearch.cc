// Composing on the QWERTY panel: letters build the pinyin, each keystroke queues a search on
// one serial background queue, and the main thread shows only the result made for the pinyin
// that is still being composed.
#include <algorithm>
#include <cctype>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Shared.h"

namespace pavona {
namespace {

platform::Shared<platform::DispatchQueue>& queueSlot() {
  static platform::Shared<platform::DispatchQueue> queue(
      [] { return std::make_shared<platform::DispatchQueue>("keyboard.26key.search"); });
  return queue;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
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
  const int index = key.tag() - kFirstKeyTag;
  // Only the 26 letter keys type; the "@" key (10026) and strangers are refused here.
  if (index < 0 || index >= kLetterCount || index >= static_cast<int>(inputArray().size())) return;
  const std::string letter = inputArray()[index];
  if (ceStatus_ != 1) {
    typeEnglishLetter(letter);
    return;
  }
  playSound();
  if (symbolBtn_->isSelected()) symbolBtnClicked();
  if (numberBtn_->isSelected()) numberBtnClicked();
  pinyin_ += lower(letter);
  getWordByPingYin(pinyin_);
  removeBubbleView();
}

void KL26KeyBoardView::getWordByPingYin(const std::string& pinyin) {
  if (pinyin.empty()) return;
  platform::Owner owner(this);
  auto loop = platform::RunLoop::main();
  searchQueue()->async([pinyin, owner, loop, self = this, searcher = searching()] {
    SearchOutcome outcome = getStrThread(*searcher, pinyin);
    loop->post([self, outcome = std::move(outcome)] { self->setCandidateViewWithArray(outcome); },
               owner);
  });
}

std::string KL26KeyBoardView::spelledPinyin(const std::string& pinyin,
                                            const std::vector<int32_t>& starts) {
  std::string spelled = pinyin;
  const std::size_t k = starts.size();
  if (k < 3) return spelled;
  for (std::size_t j = 1; j + 1 < k; ++j) {
    const int64_t at = static_cast<int64_t>(starts[j]) + static_cast<int64_t>(j - 1);
    if (at < 0 || at >= static_cast<int64_t>(spelled.size())) continue;
    spelled.insert(static_cast<std::size_t>(at), "'");
  }
  return spelled;
}

KL26KeyBoardView::SearchOutcome KL26KeyBoardView::getStrThread(KLSearching& search,
                                                               const std::string& pinyin) {
  SearchOutcome out;
  out.pinyin = pinyin;
  // The engine reads no further than its letter limit: only that beginning is searched (and
  // copied into every candidate), so a keystroke costs the same at any composition length.
  const std::string searched = pinyin.substr(0, kEngineLetters);
  KLDataOperate::SearchResult result = search.searchLetters(searched);
  std::string decoded = searched;
  if (result.count == 0 && searched.size() >= kLongComposition) {
    // Past its syllable limit the engine may find nothing at all: decode the longest beginning
    // it still takes, and keep the rest of the letters for after that part is chosen.
    for (std::size_t length = searched.size() - 1; length > 0; --length) {
      KLDataOperate::SearchResult shorter = search.searchLetters(searched.substr(0, length));
      if (shorter.count > 0) {
        result = std::move(shorter);
        decoded = searched.substr(0, length);
        break;
      }
    }
    if (result.count == 0) result = search.searchLetters(searched);
  }
  out.list = result.list ? result.list : std::make_shared<KLCandidateList>();
  out.engineCount = result.count;
  // The first candidate of a composition longer than the engine decodes stops after its last
  // whole word; the letters after that are the next composition.
  out.decodedLength =
      std::clamp<int32_t>(result.coveredLength, 0, static_cast<int32_t>(pinyin.size()));
  out.learnKey =
      spelledPinyin(pinyin.substr(0, static_cast<std::size_t>(out.decodedLength)), result.splArray);
  std::vector<int32_t> starts = result.splArray;
  // Letters the engine left over read as one more syllable.
  if (starts.empty() || starts.back() < static_cast<int32_t>(pinyin.size()))
    starts.push_back(static_cast<int32_t>(pinyin.size()));
  out.spelledPinyin = spelledPinyin(pinyin, starts);
  out.list = KLEnglishOperator::insertEnglishStringOfPinyinString(out.list, decoded);
  out.list = KLUserDictOperate::insertUserDictionaryWord(out.list, out.learnKey, 0);
  if (!out.list) out.list = std::make_shared<KLCandidateList>();
  return out;
}

void KL26KeyBoardView::setCandidateViewWithArray(const SearchOutcome& outcome) {
  // A later keystroke, a delete or a commit changed the composition meanwhile.
  if (outcome.pinyin != pinyin_) return;
  KLCandidateListRef list = outcome.list;
  int32_t decoded = outcome.decodedLength;
  shownLettersOnly_ = list->empty();
  if (shownLettersOnly_) {
    // Letters the engine decodes none of (no syllable starts with i, u or v) are offered as
    // they stand, a lone letter in both cases, so that the bar always has a candidate that
    // takes the whole composition.
    list = std::make_shared<KLCandidateList>();
    std::vector<std::string> texts = {pinyin_};
    if (pinyin_.size() == 1)
      texts.emplace_back(1,
                         static_cast<char>(std::toupper(static_cast<unsigned char>(pinyin_[0]))));
    for (const std::string& text : texts) {
      auto word = std::make_shared<KLNineKeyWord>();
      word->setHanzi(text);
      word->setPinyin(pinyin_);
      word->setNumberChar(pinyin_);
      word->setPosition(0);
      list->push_back(std::move(word));
    }
    decoded = static_cast<int32_t>(pinyin_.size());
  }
  shownPinyin_ = outcome.pinyin;
  shownSpelled_ = outcome.spelledPinyin;
  shownDecoded_ = decoded;
  shownKey_ = outcome.learnKey;
  shownEngineCount_ = outcome.engineCount;
  updateCandidates(list, KLCandidateListType::kWords);
}

// ---- Showing lists -------------------------------------------------------------------------

void KL26KeyBoardView::updateCandidates(KLCandidateListRef list) {
  updateCandidates(std::move(list), candidateView_->type());
}

void KL26KeyBoardView::updateCandidates(KLCandidateListRef list, KLCandidateListType type) {
  if (list && !list->empty()) {
    getSplPyinYin();
  } else {
    clearPinyinString();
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
  if (strip) {
    auto symbols = std::make_shared<KLCandidateList>();
    for (const auto& s : ceStatus_ != 0 ? chineseSymbolArray() : englishSymbolArray())
      symbols->push_back(s);
    strip->setLeftCandidates(symbols);
  }
}

void KL26KeyBoardView::setSelectView(platform::TrackedRef<KLIPadSelectionView> view) {
  KLKeyboardBaseView::setSelectView(std::move(view));
  updateCandidates(nullptr);
}

bool KL26KeyBoardView::listShowsWords() const {
  const auto& list = candidateView_->wordArray();
  return candidateView_->type() == KLCandidateListType::kWords && list && !list->empty();
}

void KL26KeyBoardView::getSplPyinYin() {
  if (pinyin_.empty()) {
    clearPinyinString();
    return;
  }
  const std::string spelled = shownSpelled_.empty() ? pinyin_ : shownSpelled_;
  setPinyinLabelString(spelled);
  placePinyinLabel();
  if (auto* strip = selectView()) strip->setPinyinLabelText(spelled, std::nullopt, std::nullopt);
}

void KL26KeyBoardView::placePinyinLabel() {
  const double bar = barRowHeight(iPadMode());
  if (symbolBtn_->isSelected() || numberBtn_->isSelected()) {
    pinyinLabel_->setFrame({});
  } else if (pinyinLabel_->candidateStatus() == 2) {
    pinyinLabel_->setFrame({0, 0, bounds().width() - 90, bar});
  } else {
    pinyinLabel_->setFrame({6, bar, 80, 20});
  }
}

void KL26KeyBoardView::setPinyinLabelString(const std::string& text) {
  const std::string trimmed = trim(text);
  pinyinLabel_->setText(pinyinLabel_->candidateStatus() == 2 ? "  " + trimmed : trimmed);
}

void KL26KeyBoardView::clearPinyinString() {
  pinyin_.clear();
  shownPinyin_.clear();
  shownSpelled_.clear();
  shownDecoded_ = 0;
  shownEngineCount_ = 0;
  shownKey_.clear();
  shownLettersOnly_ = false;
  pinyinLabel_->setFrame({});
  setPinyinLabelString("");
}

std::optional<std::string> KL26KeyBoardView::getPingYinFormData() {
  return KLDataOperate::getDataOperate()->getImePingyin();
}

// ---- Deleting ------------------------------------------------------------------------------

void KL26KeyBoardView::clearBtnClicked() {
  if (ceStatus_ != 1) {
    if (auto* d = delegate()) d->twentySixclearTextAction();
    return;
  }
  if (!pinyin_.empty()) {
    pinyin_.pop_back();
    getWordByPingYin(pinyin_);
    if (!pinyin_.empty()) return;
    if (listShowsWords()) updateCandidates(nullptr);
    clearPinyinString();
    return;
  }
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
  if (auto* d = delegate()) d->twentySixclearTextAction();
}

void KL26KeyBoardView::delAllAction() {
  if (ceStatus_ != 1 || pinyin_.empty()) return;
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
}

void KL26KeyBoardView::warmUp() {
  if (auto work = search().letterWarmUp()) searchQueue()->async(std::move(work));
}

void KL26KeyBoardView::endComposition() {
  const bool composing = !pinyin_.empty() || listShowsWords();
  if (listShowsWords()) updateCandidates(nullptr);
  clearPinyinString();
  // Only a search of ours needs undoing; asking otherwise would open the decoder for nothing.
  if (composing) search().resetLetterSearch();
}

}  // namespace pavona
