/*
 * Turns a digit string into ranked pinyin readings by trying its sources in turn. It first checks
 * the per-string cache and the letters of a single key. Next come the frequency database (merged,
 * ranked, normalised, then cached) and a segmentation tree whose syllables are scored against the
 * database. After that it joins a cached prefix with a recursive search of the rest, and last it
 * takes one reading from the tree or spells one letter per digit. The scorers read the tree held
 * in currentSearchNode_, which each tree step replaces, so they answer for whatever digits that
 * tree was last built over. The cache and the tree are the shared state, and resetSearch clears
 * both together.
 */
#include "keyboard/data/KLNineKeyPinyinSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "keyboard/data/KLNumberFrequencyDB.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"

namespace pavona {
namespace {

// Longer digit strings get no tree of their own: it would only follow one branch.
constexpr std::size_t kMaxTreeDigits = 19;

// Serves as the cache key and as the form in which two spellings of one reading are compared; both
// sides of every comparison go through it.
std::string withoutApostrophes(std::string_view s) { return Separator::trimmedCommaString(s); }

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Weights come from a file: add and take magnitudes without overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow can only happen when both operands share a sign, so the sign of a picks the bound:
  // INT64_MAX + 1 gives INT64_MAX, and INT64_MIN + (-1) gives INT64_MIN.
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return a > 0 ? INT64_MAX : INT64_MIN;
}

// std::llabs(INT64_MIN) has no representable result, so that one value is mapped to INT64_MAX.
std::int64_t magnitude(std::int64_t f) { return f == INT64_MIN ? INT64_MAX : std::llabs(f); }

// Zero belongs to neither sign, so a zero weight never merges with another record.
bool sameSign(std::int64_t a, std::int64_t b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

KLPinyinPtr combined(const KLPinyin& a, const KLPinyin& b, double possibility) {
  // The joined reading carries the saturated sum of both weights and the given possibility, which
  // the scorers use as its score.
  auto record = KLPinyin::create(a.pinyin() + "'" + b.pinyin(),
                                 saturatingAdd(a.frequencyValue(), b.frequencyValue()));
  record->setPossibility(static_cast<float>(possibility));
  return record;
}

}  // namespace

KLNineKeyPinyinSearch::KLNineKeyPinyinSearch(const std::string& databasePath)
    : database_(std::make_unique<KLNumberFrequencyDB>(databasePath)) {}

KLNineKeyPinyinSearch::~KLNineKeyPinyinSearch() = default;

KLNineKeyPinyinSearch& KLNineKeyPinyinSearch::defautSearch() {
  static KLNineKeyPinyinSearch search(KLNumberFrequencyDB::pathInUse());
  return search;
}

// fixedNode_ only observes the tree that currentSearchNode_ owns, so dropping the owner releases
// the tree and both are reset together.
void KLNineKeyPinyinSearch::resetSearch() {
  currentSearchNode_.reset();
  fixedNode_.reset();
  cache_.clear();
}

// ---- database lookup ----

KLPinyinList KLNineKeyPinyinSearch::searchPinyinNumberWithDBSort(std::string_view digits) {
  const std::string key = withoutApostrophes(digits);
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

  // A single digit never reaches the database or the cache: its key's letters come back without a
  // frequency, in the order the key table lists them, and a non-digit character is looked up as
  // key -1.
  if (digits.size() == 1) {
    KLPinyinList letters;
    const int digit = (digits[0] >= '0' && digits[0] <= '9') ? digits[0] - '0' : -1;
    for (const auto& letter : KLNineKeyPinyinTreeNode::possibleInitialsForNumber(digit)) {
      letters.push_back(KLPinyin::create(letter));
    }
    return letters;
  }

  auto pairs = database_->pairsForNumber(key);
  // Only one reinstall is tried per lookup; whatever the second lookup returns is used as it is.
  if (database_->damaged()) {
    // A broken page the first look did not see: the file is installed again and read anew.
    database_.reset();
    database_ = std::make_unique<KLNumberFrequencyDB>(KLNumberFrequencyDB::pathInUse(true));
    pairs = database_->pairsForNumber(key);
  }
  KLPinyinList merged;
  for (auto& [reading, weight] : pairs) {
    const std::string plain = withoutApostrophes(reading);
    // The search runs from the back, so a reading merges into the most recent record with the same
    // letters. Example: pairs ("ab'c", 5) and then ("abc", 3) become one record "ab'c" with weight
    // 8, keeping the first spelling, while a pair ("abc", -2) would start a new record because the
    // signs differ.
    auto same = std::find_if(merged.rbegin(), merged.rend(), [&plain](const KLPinyinPtr& record) {
      return withoutApostrophes(record->pinyin()) == plain;
    });
    if (same != merged.rend() && sameSign((*same)->frequencyValue(), weight)) {
      (*same)->setFrequency(saturatingAdd((*same)->frequencyValue(), weight));
    } else {
      merged.push_back(KLPinyin::create(std::move(reading), weight));
    }
  }
  // The stable sort keeps database order among readings the comparator ranks equal. Only non-empty
  // lists are cached, so digits with no database readings are looked up again on every call.
  std::stable_sort(merged.begin(), merged.end(), KLPinyin::pinyinComparator());
  KLPinyinList ranked = normalizeFrequency(std::move(merged), key);
  if (!ranked.empty()) cache_[key] = ranked;
  return ranked;
}

KLPinyinList KLNineKeyPinyinSearch::normalizeFrequency(KLPinyinList records,
                                                       std::string_view numberString) {
  // Magnitudes, not signed weights, are summed, so negative weights still get a positive share.
  // Example: weights 30 and -10 give a total of 40 and possibilities 0.75 and 0.25; a list of
  // all-zero weights gives every record 0.
  std::int64_t total = 0;
  for (const auto& record : records)
    total = saturatingAdd(total, magnitude(record->frequencyValue()));
  for (const auto& record : records) {
    const double share = total == 0 ? 0.0
                                    : static_cast<double>(magnitude(record->frequencyValue())) /
                                          static_cast<double>(total);
    record->setPossibility(static_cast<float>(share));
  }
  // Two keys spell one syllable; a two-syllable reading of them is noise.
  if (numberString.size() == 2) {
    // The removal comes after the shares are computed, so the possibilities that remain need not
    // add up to 1.
    std::erase_if(records,
                  [](const KLPinyinPtr& r) { return r->pinyin().find('\'') != std::string::npos; });
  }
  return records;
}

// Each distinct digit string among the readings is looked up once. From each list, only records
// whose pinyin equals one of the given readings exactly are kept, in database order, and readings
// with no record contribute nothing.
KLPinyinList KLNineKeyPinyinSearch::searchPinyinFreqs(const std::vector<std::string>& readings) {
  KLPinyinList found;
  std::unordered_set<std::string> handled;
  for (const auto& reading : readings) {
    const std::string digits = Separator::numberString(reading);
    if (!handled.insert(digits).second) continue;
    for (const auto& record : searchPinyinNumberWithDBSort(digits)) {
      if (contains(readings, record->pinyin())) found.push_back(record);
    }
  }
  return found;
}

// ---- scoring ----

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfPinyinArray(const KLPinyinList& records) {
  // Because the best value starts at 0 and the test is strict, records at 0 or below never win, an
  // empty list gives null, and ties go to the earliest record.
  KLPinyinPtr best;
  float bestPossibility = 0.0f;
  for (const auto& record : records) {
    if (record->possibility() > bestPossibility) {
      best = record;
      bestPossibility = record->possibility();
    }
  }
  return best;
}

namespace {

// Best pair a'b by the mean of the two possibilities; both need a weight of at
// least 1, and with `digits` they must spell as many letters as there are digits.
KLPinyinPtr bestPair(const KLPinyinList& first, const KLPinyinList& second,
                     const std::optional<std::string_view>& digits) {
  // With one list empty the answer is a single record of the other list, not a pair; with both
  // lists empty it is null.
  if (first.empty() || second.empty()) {
    return KLNineKeyPinyinSearch::highestFreqOfPinyinArray(first.empty() ? second : first);
  }
  KLPinyinPtr best;
  double bestScore = 0.0;
  for (const auto& a : first) {
    for (const auto& b : second) {
      const double score = 0.5 * a->possibility() + 0.5 * b->possibility();
      // The strict test against a score that starts at 0 drops zero-score pairs and keeps the
      // first of equal pairs; a weight below 1 on either side excludes the pair outright.
      if (score <= bestScore || a->frequencyValue() < 1 || b->frequencyValue() < 1) continue;
      // Sizes are raw string lengths, so for five digits a record "ab" pairs with "cde" but not
      // with "cd".
      if (digits && a->pinyin().size() + b->pinyin().size() != digits->size()) continue;
      best = combined(*a, *b, score);
      bestScore = score;
    }
  }
  // Only the variant given a digit string falls back here: it pairs the two lists' first records
  // with score 0, so any real match found elsewhere outranks it.
  if (!best && digits) best = combined(*first.front(), *second.front(), 0.0);
  return best;
}

}  // namespace

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfTwoCombine(const KLPinyinList& first,
                                                           const KLPinyinList& second) {
  return bestPair(first, second, std::nullopt);
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfTwoCombine(const KLPinyinList& first,
                                                           const KLPinyinList& second,
                                                           std::string_view numberString) {
  return bestPair(first, second, numberString);
}

bool KLNineKeyPinyinSearch::hasSatisfriedPinyin(const KLPinyinList& records, std::size_t depth) {
  return std::any_of(records.begin(), records.end(), [depth](const KLPinyinPtr& r) {
    return Separator::segmentCount(std::string_view(r->pinyin())) == depth;
  });
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfTwoDepthNodes(KLNineKeyPinyinTreeNode& root) {
  // A minimum depth of 1 means the whole digit string reads as one syllable. The loop keeps the
  // last such path in sorted order, falls back to the last path when none is single, and returns
  // it with a fixed weight of 100 without consulting the database.
  if (root.minDepth() == 1) {
    const auto paths = root.allChildTreePathContents();
    std::string chosen;
    bool single = false;
    for (const auto& path : paths) {
      if (path.find('\'') == std::string::npos) {
        chosen = path;
        single = true;
      }
    }
    if (!single && !paths.empty()) chosen = paths.back();
    return KLPinyin::create(chosen, 100);
  }
  // Otherwise the first and second syllables of all paths are scored as a pair, restricted to
  // pairs that spell exactly the root's digits.
  return highestFreqOfTwoCombine(searchPinyinFreqs(root.allChildTreePathContentsInRange(0, 1)),
                                 searchPinyinFreqs(root.allChildTreePathContentsInRange(1, 1)),
                                 root.remainNumberString().value_or(std::string()));
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfDepthNodes(KLNineKeyPinyinTreeNode& root,
                                                           std::size_t depth) {
  // A tree whose shortest path has one syllable fewer is first scored at that lower depth: depth 3
  // uses the two-syllable scorer, 4 the three-syllable one and 5 the four-syllable one. Only a
  // null result from that scorer falls through to the splits below.
  if (root.minDepth() == depth - 1) {
    KLPinyinPtr shorter = depth == 3   ? highestFreqOfTwoDepthNodes(root)
                          : depth == 4 ? highestFreqOfTreeDepthNodes(root)
                                       : highestFreqOfFoureDepthNodes(root);
    if (shorter) return shorter;
  }
  // Where to split the syllables into a head and a tail, in the order tried.
  static const std::vector<std::size_t> kSplits[] = {{1, 2}, {2, 1, 3}, {1, 2, 3, 4}};
  const std::size_t letters = root.remainNumberString().value_or(std::string()).size();

  KLPinyinList collected;
  // kSplits is indexed by depth - 3, so depth must be 3, 4 or 5. For depth 4 and split 2, the
  // first two syllables of each path form the head list and the last two form the tail; the best
  // head'tail pair is kept only if its letters, apostrophes aside, match the digit count.
  for (std::size_t split : kSplits[depth - 3]) {
    auto record = highestFreqOfTwoCombine(
        searchPinyinFreqs(root.allChildTreePathContentsInRange(0, split)),
        searchPinyinFreqs(root.allChildTreePathContentsInRange(split, depth - split)));
    if (record && Separator::lengthWithOutComma(record->pinyin()) == letters)
      collected.push_back(record);
  }

  // The chain is tried only when no split produced a reading of exactly depth syllables; a null
  // step stops the chain and adds nothing.
  if (!hasSatisfriedPinyin(collected, depth)) {
    // Syllable by syllable: each step halves the weight of what came before.
    KLPinyinPtr chain =
        highestFreqOfTwoCombine(searchPinyinFreqs(root.allChildTreePathContentsInRange(0, 1)),
                                searchPinyinFreqs(root.allChildTreePathContentsInRange(1, 1)));
    for (std::size_t next = 2; chain && next < depth; ++next) {
      chain = highestFreqOfTwoCombine(
          KLPinyinList{chain}, searchPinyinFreqs(root.allChildTreePathContentsInRange(next, 1)));
    }
    if (chain) collected.push_back(chain);
  }
  // Null when nothing was collected or every collected record scored 0.
  return highestFreqOfPinyinArray(collected);
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfTreeDepthNodes(KLNineKeyPinyinTreeNode& root) {
  return highestFreqOfDepthNodes(root, 3);
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfFoureDepthNodes(KLNineKeyPinyinTreeNode& root) {
  return highestFreqOfDepthNodes(root, 4);
}

KLPinyinPtr KLNineKeyPinyinSearch::highestFreqOfFiveDepthNodes(KLNineKeyPinyinTreeNode& root) {
  return highestFreqOfDepthNodes(root, 5);
}

KLPinyinPtr KLNineKeyPinyinSearch::mostLikelyPinyin(std::string_view digits) {
  (void)digits;  // the current tree was built over these digits
  if (!currentSearchNode_) return nullptr;
  KLNineKeyPinyinTreeNode& root = *currentSearchNode_;
  auto byDepth = [&](std::uint64_t depth) -> KLPinyinPtr {
    switch (depth) {
      case 2:
        return highestFreqOfTwoDepthNodes(root);
      case 3:
        return highestFreqOfTreeDepthNodes(root);
      case 4:
        return highestFreqOfFoureDepthNodes(root);
      case 5:
        return highestFreqOfFiveDepthNodes(root);
      default:
        return nullptr;
    }
  };
  // Height counts syllables on the longest path. Height 1 picks the best database record among
  // whole single-syllable paths, and heights 2 to 5 go to the scorer of that depth. Taller trees
  // are scored at the depth of their shortest path, which gives null outside 2 to 5.
  const std::uint64_t height = root.depth();
  if (height == 1)
    return highestFreqOfPinyinArray(searchPinyinFreqs(root.allChildTreePathContents()));
  if (height >= 2 && height <= 5) return byDepth(height);
  return byDepth(root.minDepth());
}

std::optional<KLPinyinList> KLNineKeyPinyinSearch::mostLikelyPinyins(std::string_view digits,
                                                                     std::string& prefix) const {
  // Only the cache is consulted here, never the database.
  if (cache_.empty()) return std::nullopt;
  const KLPinyinList* longest = nullptr;
  std::string longestPrefix;
  // Prefixes are tried from size - 1 digits down to 1, so the whole string never serves as its own
  // prefix, and with one digit or none the loop does not run. Example: for five digits, heads of
  // 4, 3, 2 and 1 digits are looked up; the first cached head whose first reading ends in a table
  // syllable is returned, and otherwise the longest cached head.
  for (std::size_t n = digits.size() > 0 ? digits.size() - 1 : 0; n >= 1; --n) {
    const std::string head(digits.substr(0, n));
    auto cached = cache_.find(head);
    if (cached == cache_.end() || cached->second.empty()) continue;
    if (!longest) {
      longest = &cached->second;
      longestPrefix = head;
    }
    if (KLNineKeyPinyinTreeNode::isLastFullPinyin(cached->second.front()->pinyin())) {
      prefix = head;
      return cached->second;
    }
  }
  if (!longest) return std::nullopt;
  prefix = longestPrefix;
  return *longest;
}

// ---- the search ----

KLPinyinList KLNineKeyPinyinSearch::searchPinyin(const std::string& digits) {
  KLPinyinList readings = searchPinyinNumberWithDBSort(digits);

  // The tree is skipped past 19 digits. Building it replaces currentSearchNode_, which
  // mostLikelyPinyin then scores.
  if (readings.empty() && digits.size() <= kMaxTreeDigits) {
    auto root = KLNineKeyPinyinTreeNode::create();
    currentSearchNode_ = root;
    root->setRemainNumberString(digits);
    root->buildChildNode();
    fixedNode_ = root;
    if (auto best = mostLikelyPinyin(digits)) readings = {best};
  }

  if (readings.empty()) {
    std::string prefix;
    if (auto head = mostLikelyPinyins(digits, prefix); head && !head->empty()) {
      // The prefix has at least one digit, so the recursion always runs on a shorter string, and
      // that call may build its own tree and replace currentSearchNode_. Every head reading is
      // joined with every tail reading at possibility 0 before the stable sort.
      const KLPinyinList tail = searchPinyin(digits.substr(prefix.size()));
      for (const auto& x : *head) {
        for (const auto& y : tail) readings.push_back(combined(*x, *y, 0.0));
      }
      std::stable_sort(readings.begin(), readings.end(), KLPinyin::pinyinComparator());
    }
  }

  if (readings.empty()) {
    // Only a tree built over these very digits may answer for them.
    std::string reading;
    if (currentSearchNode_ && currentSearchNode_->remainNumberString() == digits) {
      const auto paths = currentSearchNode_->allChildTreePathContents();
      // With no complete path, the tree's letter-per-digit reading is used. Either way exactly one
      // record is pushed, so the returned list always has at least one entry, though its pinyin
      // may be empty.
      reading = paths.empty() ? currentSearchNode_->fastMatchPinyin() : paths.front();
    } else {
      reading = KLNineKeyPinyinTreeNode::letterPerDigitReading(digits);
    }
    readings.push_back(KLPinyin::create(reading));
  }
  return readings;
}

std::vector<std::string> KLNineKeyPinyinSearch::firstAvailablePinyins(
    std::string_view digits) const {
  std::vector<std::string> syllables;
  if (digits.empty()) return syllables;
  // filterPossibleLetter already drops entries that need more digits than given. For a single
  // digit, only one-digit entries remain and all of them are returned; for longer input, an entry
  // also needs at least two digits that match the start.
  const auto entries = KLNineKeyPinyinTreeNode::filterPossibleLetter(digits[0], digits);
  for (const auto& entry : entries) {
    if (digits.size() == 1 ||
        (entry.digits.size() >= 2 && digits.substr(0, entry.digits.size()) == entry.digits)) {
      syllables.push_back(entry.syllable);
    }
  }
  // Single-digit results keep table order; longer ones are stable-sorted.
  if (digits.size() > 1) {
    std::stable_sort(syllables.begin(), syllables.end(), KLPinyin::pinyinStringComparator());
  }
  return syllables;
}

}  // namespace pavona
