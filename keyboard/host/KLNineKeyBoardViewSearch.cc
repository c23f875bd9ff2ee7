// Composing on the nine-key panel: digits in, syllables for the pinyin column, the engine
// search with English and stored words merged in, the first-candidate button's text, and
// the delete key while composing.
#include <algorithm>
#include <charconv>

#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLNineKeyPinyinTreeNode.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace pavona {

using namespace ninekey;

namespace {

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

// Text without its last `n` bytes; empty when it is shorter (the composing texts are ASCII).
std::string dropLast(const std::string& text, size_t n) {
  return n >= text.size() ? std::string() : text.substr(0, text.size() - n);
}

// The stored words for the digits merged into `list`: as candidate words into a list of
// words, as they are read into any other list.
KLCandidateListRef withStoredWords(KLCandidateListRef list, bool listOfWords,
                                   const std::string& digits,
                                   const std::optional<std::string>& fixedPinyin) {
  return listOfWords
             ? KLUserDictOperate::insertUserDictionaryWordToKLWord(std::move(list), digits,
                                                                   fixedPinyin)
             : KLUserDictOperate::insertUserDictionaryWord(std::move(list), digits, fixedPinyin);
}

}  // namespace

void KLNineKeyBoardView::characterButtonTapped(platform::Button& key) {
  const int tag = key.tag();
  if (tag == kFirstLetterTag || tag == kSpaceTag) {
    // Key 1 and the space key are function keys, not digits.
    playSound();
    if (tag == kFirstLetterTag) {
      commit("@");
    } else if (hasItems(chineseCandidates_)) {
      // With nothing on the bar to choose, the typed digits stay rather than being dropped.
      const auto& shown = candidateCollectioView_->candidates();
      if (hasItems(shown)) candidateView(*candidateCollectioView_, 0);
    } else {
      commit(" ");
    }
    return;
  }
  if (tag <= kFirstLetterTag || tag > kLastLetterTag) return;
  firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateHead);
  playSound();
  pinyin_ += std::to_string(tag - 29292);
  isSelectingCandidates_ = false;
  fixedPinyin_.reset();
  fixedHanzi_.reset();
  reFixHanziPingyinStr_.clear();
  researchByNewFixedPinyin(std::nullopt);
}

void KLNineKeyBoardView::researchByNewFixedPinyin(const std::optional<std::string>& newPinyin) {
  if (!nonEmpty(fixedPinyin_)) {
    searchNumberPinyin(pinyin_);
    return;
  }
  const size_t covered = Separator::trimmedCommaString(*fixedPinyin_).size();
  std::optional<std::string> digits;
  if (covered < pinyin_.size()) {
    digits = pinyin_.substr(covered);
    updateCurrentPossiblePinyinCandidatesWithRemainNumber(digits);
  } else {
    currentPotentialPinyin_ = nullptr;
    updateLeftCandidateBar(chineseSymbolList_);
  }
  if (nonEmpty(newPinyin) && !reFixHanziPingyinStr_.empty()) {
    // A syllable chosen in the column after hanzi were fixed: search with the syllables that
    // follow the hanzi's own pinyin.
    if (fixedPinyin_->size() > reFixHanziPingyinStr_.size()) {
      reFixPinyinStr_ = *newPinyin;
      searchWordByString(digits, fixedPinyin_->substr(reFixHanziPingyinStr_.size() + 1));
    } else {
      searchWordByString(digits, std::nullopt);
    }
    return;
  }
  reFixPinyinStr_.clear();
  searchWordByString(digits, fixedPinyin_);
}

std::optional<std::vector<std::string>> KLNineKeyBoardView::searchNumberPinyin(
    const std::string& digits) {
  updateCurrentPossiblePinyinCandidatesWithRemainNumber(digits);
  return searchWordByString(digits, fixedHanzi_ ? std::nullopt : fixedPinyin_);
}

void KLNineKeyBoardView::updateCurrentPossiblePinyinCandidatesWithRemainNumber(
    const std::optional<std::string>& digits) {
  if (!nonEmpty(digits)) {
    currentPotentialPinyin_ = nullptr;
    return;
  }
  const int d = (*digits)[0] - '0';
  const auto letters = KLNineKeyPinyinTreeNode::possibleInitialsForNumber(d);
  std::vector<std::string> syllables;
  if (auto table = KLResourceManager::sharedManager()->pinyinNumbers()) {
    for (const auto& letter : letters) {
      auto row = table->find(letter);
      if (row == table->end()) continue;
      for (const auto& entry : row->second) {
        if (!entry.digits.empty() && digits->starts_with(entry.digits))
          syllables.push_back(entry.syllable);
      }
    }
  }
  std::stable_sort(syllables.begin(), syllables.end(), KLPinyin::pinyinStringComparator());
  const auto& keys = KLResourceManager::numberChars();
  if (auto key = keys.find(d); key != keys.end()) {
    for (const auto& letter : key->second) {
      if (std::find(syllables.begin(), syllables.end(), letter) == syllables.end())
        syllables.push_back(letter);
    }
  }
  currentPotentialPinyin_ = stringList(syllables);
  if (auto* strip = selectView()) strip->setLeftCandidates(currentPotentialPinyin_);
}

std::optional<std::vector<std::string>> KLNineKeyBoardView::searchWordByString(
    const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin) {
  auto& engine = search();
  auto syllables = engine.getCurrentPinyin(digits);
  KLCandidateListRef found = engine.searchNineKey(digits, fixedPinyin);
  if (!found) found = std::make_shared<KLCandidateList>();
  const bool engineFound = !found->empty();
  const bool lastIsWord = engineFound && candidateWord(found->back()) != nullptr;

  searchingPinyin_.reset();
  if (auto first = engineFound ? candidateWord(found->front()) : nullptr) {
    searchingPinyin_ = first->pinyin();
  } else if (syllables && !syllables->empty()) {
    searchingPinyin_ = syllables->back();
  }

  if (nonEmpty(fixedPinyin)) {
    chineseCandidates_ = found;
  } else {
    // English words spell the digits the first candidate covers.
    chineseCandidates_ = KLEnglishOperator::insertEnglishStringOfNumberString(
        found, Separator::numberString(searchingPinyin_.value_or("")));
  }
  chineseCandidates_ = withStoredWords(chineseCandidates_, lastIsWord, pinyin_, fixedPinyin_);
  if (!chineseCandidates_) chineseCandidates_ = std::make_shared<KLCandidateList>();
  if (engineFound) setStatus(kComposing);
  return syllables;
}

void KLNineKeyBoardView::resetPotentialCandidatesWhenSelectedHanzi(const std::string& /*hanzi*/) {
  const size_t covered = Separator::trimmedCommaString(fixedPinyin_.value_or("")).size();
  if (covered < pinyin_.size()) {
    updateCurrentPossiblePinyinCandidatesWithRemainNumber(pinyin_.substr(covered));
    updateLeftCandidateBar(currentPotentialPinyin_);
  } else {
    updateLeftCandidateBar(chineseSymbolList_);
  }
}

void KLNineKeyBoardView::setFirstCandidateContent() {
  auto& button = *firstCandidateButton_;
  button.setHidden(status_ == kNumbers);
  const auto& shown = candidateCollectioView_->candidates();
  const long length = static_cast<long>(pinyin_.size());
  std::optional<std::string> show;
  std::optional<std::string> hanziText;
  bool contact = false;
  if (status_ == kComposing && shown && shown == chineseCandidates_ && !shown->empty()) {
    const KLCandidateItem& first = shown->front();
    std::optional<std::string> h;
    std::optional<std::string> p;
    int type = 0;
    if (const auto* dict = std::get_if<KLCandidateDict>(&first)) {
      h = dict->hanzi;
      type = dict->datatype.value_or(0);
    } else if (auto word = candidateWord(first)) {
      h = word->hanzi();
      type = word->datatype();
      p = word->pinyin();
    } else {
      h = std::get<std::string>(first);
    }
    if (!isSelectingCandidates_) {
      hanziText = h;
      show = button.setFullPinyin(p ? p : searchingPinyin_, h, length, fixedPinyin_, fixedHanzi_);
    } else if (candidateStatus_ == 2) {
      show = button.setFullPinyin(displayPinyin_, std::nullopt, length, fixedPinyin_, fixedHanzi_);
    } else {
      hanziText = fixedHanzi_.value_or("") + h.value_or("");
      const std::string fixed = fixedPinyin_.value_or("");
      std::string w = fixed;
      if (pinyin_.size() != Separator::trimmedCommaString(fixed).size()) {
        const std::string tail = p.value_or("");
        if (!reFixPinyinStr_.empty() && reFixPinyinStr_.size() < fixed.size())
          w = dropLast(fixed, reFixPinyinStr_.size() + 1);
        std::string d = w + "'" + tail;
        if (Separator::trimmedCommaString(d).size() > pinyin_.size())
          d = dropLast(button.pinyinLabel().text(), tail.size()) + tail;
        w = d;
      }
      show = button.setFullPinyin(w, hanziText, length, fixedPinyin_, fixedHanzi_);
    }
    contact = type == KLWordDataType::kContactName || type == KLWordDataType::kContactPhone;
  } else {
    button.setFullPinyin(std::nullopt, std::nullopt, 0, fixedPinyin_, fixedHanzi_);
  }
  button.hanziLabel().setIsHeadShow(contact);

  auto* strip = selectView();
  if (KLDeviceUtil::tabletIdiom() && strip && strip->option() == 0) {
    // The strip of this kind shows the composition itself: the panel's button keeps its logo.
    button.setFullPinyin(std::nullopt, std::nullopt, 0, fixedPinyin_, fixedHanzi_);
  }
  if (strip) {
    strip->setPinyinLabelText(show, fixedPinyin_, fixedHanzi_);
    strip->setHanziLabelText(hanziText, fixedPinyin_, fixedHanzi_);
    strip->setPinyin(show, hanziText, fixedPinyin_, fixedHanzi_);
  }
}

// ---- Delete ------------------------------------------------------------------------------

void KLNineKeyBoardView::delAction() { backSpaced(); }

void KLNineKeyBoardView::backSpaced() {
  if (isSelectingCandidates_) {
    // Drop every choice, keep every digit.
    isSelectingCandidates_ = false;
    fixedPinyin_.reset();
    fixedHanzi_.reset();
    reFixHanziPingyinStr_.clear();
    searchNumberPinyin(pinyin_);
    return;
  }
  if (nonEmpty(fixedPinyin_)) {
    std::string rest = Separator::removeLastCommaComponent(*fixedPinyin_);
    if (rest.empty()) {
      fixedPinyin_.reset();
    } else {
      fixedPinyin_ = rest;
    }
    researchByNewFixedPinyin(std::nullopt);
    return;
  }
  if (pinyin_.size() >= 2) {
    pinyin_.pop_back();
    searchNumberPinyin(pinyin_);
  } else if (pinyin_.size() == 1) {
    setStatus(kIdle);
    setCandidateStatus(1);
    pinyin_.clear();
  } else if (auto* d = delegate()) {
    d->twentySixclearTextAction();
  }
}

void KLNineKeyBoardView::delAllAction() {
  setStatus(kIdle);
  setCandidateStatus(1);
  pinyin_.clear();
}

void KLNineKeyBoardView::expandDeleteTap() {
  expandDeleButtonState_ = true;
  playSound();
  backSpaced();
}

// ---- Searches nothing sends --------------------------------------------------------------

void KLNineKeyBoardView::searchWordByPinyinsInLibrary(const KLPinyinList& pinyins) {
  // At most 30 readings, and no more once 20 likely ones are in; each goes in front.
  std::vector<std::string> syllables;
  std::vector<int64_t> weights;
  int positive = 0;
  for (size_t i = 0; i < pinyins.size() && i < 30 && positive < 20; ++i) {
    if (!pinyins[i]) continue;
    const int64_t frequency = pinyins[i]->frequencyValue();
    if (frequency > 0) ++positive;
    syllables.insert(syllables.begin(), pinyins[i]->pinyin());
    weights.insert(weights.begin(), frequency >= 0 ? 1 : -1);
  }
  searchInLibrary(std::move(syllables), std::move(weights));
}

void KLNineKeyBoardView::searchWordByPinyinsInLibrary(const std::vector<std::string>& syllables) {
  searchInLibrary({syllables.rbegin(), syllables.rend()},
                  std::vector<int64_t>(syllables.size(), 1));
}

void KLNineKeyBoardView::searchInLibrary(std::vector<std::string> syllables,
                                         std::vector<int64_t> weights) {
  search().resetSearch();
  auto found = search().searchMultipleObjectPinyin(syllables, weights);
  if ((!found || found->empty()) && syllables.size() > 4) {
    const auto drop = static_cast<std::ptrdiff_t>(syllables.size() - 4);
    syllables.erase(syllables.begin(), syllables.begin() + drop);
    weights.erase(weights.begin(), weights.begin() + drop);
    found = search().searchMultipleObjectPinyin(syllables, weights);
  }
  if (!found) found = std::make_shared<KLCandidateList>();
  const bool engineFound = !found->empty();
  const bool lastIsWord = engineFound && candidateWord(found->back()) != nullptr;
  searchingPinyin_ = syllables.empty() ? std::nullopt : std::optional(syllables.back());
  chineseCandidates_ = KLEnglishOperator::insertEnglishStringOfNumberString(
      found, Separator::numberString(searchingPinyin_.value_or("")));
  chineseCandidates_ = withStoredWords(chineseCandidates_, lastIsWord, pinyin_, fixedPinyin_);
  if (engineFound) setStatus(kComposing);
}

void KLNineKeyBoardView::searchOneCharWord() {
  int64_t key = 0;
  const auto [end, error] = std::from_chars(pinyin_.data(), pinyin_.data() + pinyin_.size(), key);
  auto list = std::make_shared<KLCandidateList>();
  if (error == std::errc() && end == pinyin_.data() + pinyin_.size()) {
    const auto& cache = firstLetterCache();
    if (auto hit = cache.find(key); hit != cache.end()) {
      for (size_t i = 0; i < hit->second.size(); ++i) {
        auto word = KLNineKeyWord::wordWithPinyin(std::nullopt);
        word->setHanzi(hit->second[i]);
        word->setPosition(static_cast<int32_t>(i));
        list->emplace_back(word);
      }
    }
  }
  list = KLUserDictOperate::insertUserDictionaryWord(list, pinyin_, 1);
  searchingPinyin_.reset();
  chineseCandidates_ =
      list ? std::make_shared<KLCandidateList>(*list) : std::make_shared<KLCandidateList>();
  setStatus(kComposing);
}

const std::unordered_map<int64_t, std::vector<std::string>>&
KLNineKeyBoardView::firstLetterCache() {
  if (firstLetterCache_) return *firstLetterCache_;
  firstLetterCache_.emplace();
  const std::string path = KLResourceManager::sharedManager()->firstKeyCachePath();
  constexpr size_t kMaxBytes = 8u << 20;
  auto text = platform::FileManager::contentsAtPath(path);
  if (!text || text->size() > kMaxBytes) return *firstLetterCache_;
  auto root = platform::Json::parse(*text);
  const auto* entries = root ? root->dictionary() : nullptr;
  if (!entries) {
    platform::Log::info("ninekey", "first-letter cache unreadable");
    return *firstLetterCache_;
  }
  for (const auto& [digits, value] : *entries) {
    int64_t key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    const auto* words = value.array();
    if (error != std::errc() || end != digits.data() + digits.size() || !words) continue;
    std::vector<std::string> list;
    for (const auto& word : *words) {
      if (const auto* s = word.string()) list.push_back(*s);
    }
    (*firstLetterCache_)[key] = std::move(list);
  }
  return *firstLetterCache_;
}

std::vector<std::string> KLNineKeyBoardView::searchPinyinWithNumberByCreatingTree(
    const std::string& digits) {
  auto node = KLNineKeyPinyinTreeNode::create();
  node->setRemainNumberString(digits);
  node->buildChildNode();
  currentPotentialPinyin_ = stringList(node->currentNodePotentialPinyin());
  return node->allChildTreePathContents();
}

void KLNineKeyBoardView::asyncMain(std::function<void()> task) {
  platform::RunLoop::main()->post(std::move(task), this);
}

}  // namespace pavona
