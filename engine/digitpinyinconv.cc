/*
 * Turns keypad digit strings into pinyin spellings ranked by syllable frequencies. A digit trie
 * built once from the syllable table maps each run of keys to the syllables it can spell. An
 * optional frequency image loads syllable unigrams and a dense syllable-pair table, which
 * `get_pinyin_freq` and `conditional` chain into the likelihood of a multi-syllable spelling.
 * `best_spellings` and `convert` each grow spellings syllable by syllable over the digits, pruning
 * by that likelihood; `convert` keeps its results in the instance's fixed candidate array, which
 * `get_pinyin` and `get_freq` read afterwards by index. Everything shares the process-wide
 * instance returned by `get_instance`.
 */
#include "engine/digitpinyinconv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include <sys/stat.h>

namespace pavona::engine {

// Every entry is inserted into the digit trie by the constructor, keyed by its letters' keypad
// digits; the one-letter entries at the end let a key run stop on an initial.
const char kSyllableTable[kSyllableTableSize][7] = {
    "pa",     "pai",   "pan",    "pang",  "pao",    "pei",   "pen",   "peng", "pi",    "pian",
    "piao",   "pie",   "pin",    "ping",  "po",     "pou",   "pu",    "ca",   "cai",   "can",
    "cang",   "cao",   "ce",     "cen",   "ceng",   "cha",   "chai",  "chan", "chang", "chao",
    "che",    "chen",  "cheng",  "chi",   "chong",  "chou",  "chu",   "chua", "chuai", "chuan",
    "chuang", "chui",  "chun",   "chuo",  "ci",     "cong",  "cou",   "cu",   "cuan",  "cui",
    "cun",    "cuo",   "qi",     "qia",   "qian",   "qiang", "qiao",  "qie",  "qin",   "qing",
    "qiong",  "qiu",   "qu",     "quan",  "que",    "qun",   "da",    "dai",  "dan",   "dang",
    "dao",    "de",    "dei",    "den",   "deng",   "di",    "dia",   "dian", "diao",  "die",
    "ding",   "diu",   "dong",   "dou",   "du",     "duan",  "dui",   "dun",  "duo",   "ran",
    "rang",   "rao",   "re",     "ren",   "reng",   "ri",    "rong",  "rou",  "ru",    "rua",
    "ruan",   "rui",   "run",    "ruo",   "ei",     "e",     "en",    "eng",  "er",    "sa",
    "sai",    "san",   "sang",   "sao",   "se",     "sen",   "seng",  "sha",  "shai",  "shan",
    "shang",  "shao",  "she",    "shei",  "shen",   "sheng", "shi",   "shou", "shu",   "shua",
    "shuai",  "shuan", "shuang", "shui",  "shun",   "shuo",  "si",    "song", "sou",   "su",
    "suan",   "sui",   "sun",    "suo",   "fa",     "fan",   "fang",  "fei",  "fen",   "feng",
    "fiao",   "fo",    "fou",    "fu",    "ta",     "tai",   "tan",   "tang", "tao",   "te",
    "tei",    "teng",  "ti",     "tian",  "tiao",   "tie",   "ting",  "tong", "tou",   "tu",
    "tuan",   "tui",   "tun",    "tuo",   "ga",     "gai",   "gan",   "gang", "gao",   "ge",
    "gei",    "gen",   "geng",   "gong",  "gou",    "gu",    "gua",   "guai", "guan",  "guang",
    "gui",    "gun",   "guo",    "ha",    "hai",    "han",   "hang",  "hao",  "he",    "hei",
    "hen",    "heng",  "hong",   "hou",   "hu",     "hua",   "huai",  "huan", "huang", "hui",
    "hun",    "huo",   "wa",     "wai",   "wan",    "wang",  "wei",   "wen",  "weng",  "wo",
    "wu",     "jun",   "ji",     "jia",   "jian",   "jiang", "jiao",  "jie",  "jin",   "jing",
    "jiong",  "jiu",   "ju",     "juan",  "jue",    "xi",    "xia",   "xian", "xiang", "xiao",
    "xie",    "xin",   "xing",   "xiong", "xiu",    "xu",    "xuan",  "xue",  "xun",   "ka",
    "kai",    "kan",   "kang",   "kao",   "ke",     "kei",   "ken",   "keng", "kong",  "kou",
    "ku",     "kua",   "kuai",   "kuan",  "kuang",  "kui",   "kun",   "kuo",  "ya",    "yan",
    "yang",   "yao",   "ye",     "yi",    "yin",    "ying",  "yo",    "yong", "you",   "yu",
    "yuan",   "yue",   "yun",    "la",    "lai",    "lan",   "lang",  "lao",  "le",    "lei",
    "leng",   "li",    "lia",    "lian",  "liang",  "liao",  "lie",   "lin",  "ling",  "liu",
    "lo",     "long",  "lou",    "lu",    "luan",   "lun",   "luo",   "lv",   "lue",   "za",
    "zai",    "zan",   "zang",   "zao",   "ze",     "zei",   "zen",   "zeng", "zha",   "zhai",
    "zhan",   "zhang", "zhao",   "zhe",   "zhei",   "zhen",  "zheng", "zhi",  "zhong", "zhou",
    "zhu",    "zhua",  "zhuai",  "zhuan", "zhuang", "zhui",  "zhun",  "zhuo", "zi",    "zong",
    "zou",    "zu",    "zuan",   "zui",   "zun",    "zuo",   "ma",    "mai",  "man",   "mang",
    "mao",    "me",    "mei",    "men",   "meng",   "mi",    "mian",  "miao", "mie",   "min",
    "ming",   "miu",   "mo",     "mou",   "mu",     "na",    "nai",   "nan",  "nang",  "nao",
    "ne",     "nei",   "nen",    "neng",  "ni",     "nian",  "niang", "niao", "nie",   "nin",
    "ning",   "niu",   "nong",   "nou",   "nu",     "nuan",  "nun",   "nuo",  "nv",    "nue",
    "a",      "ai",    "an",     "ang",   "ao",     "o",     "ou",    "ba",   "bai",   "ban",
    "bang",   "bao",   "bei",    "ben",   "beng",   "bi",    "bian",  "biao", "bie",   "bin",
    "bing",   "bo",    "bu",     "b",     "c",      "d",     "f",     "m",    "n",
};

namespace {

// Keypad digit of each letter a to z, indexed by the letter's offset from 'a'.
constexpr std::string_view kKeyLetters = "22233344455566677778889999";

// Initials offered for a first key that begins no listed syllable.
constexpr std::string_view kKeyInitials[8] = {"bc", "df", "gh", "jkl", "mn", "pqrs", "t", "wxyz"};

// Whole inputs with a fixed reading that the frequency model alone would not
// rank first; the reading enters with a frequency no chain can reach.
struct SpecialDigits {
  std::string_view digits;
  std::string_view pinyin;
};
// Each reading is added by `convert` only when the whole input equals its digits, e.g. 96636 gives
// wo'men.
constexpr SpecialDigits kSpecialDigits[] = {{"64426", "ni'hao"}, {"96636", "wo'men"}};
// Larger than any chained frequency the model produces, since that is a product of pair
// frequencies over unigrams.
constexpr float kSpecialFreq = 10000.0f;

// Places for letters and separators in a converted record.
constexpr size_t kPinyinPlaces = 60;

// Syllables compare as zero-padded 8-byte fields, which is byte-wise string
// order for strings without zero bytes.
bool pad_key(std::string_view syllable, char (&key)[8]) {
  // Eight letters fill the key with no zero after them; longer syllables cannot be looked up and
  // give false.
  if (syllable.size() > sizeof(key)) return false;
  std::memset(key, 0, sizeof(key));
  std::memcpy(key, syllable.data(), syllable.size());
  return true;
}

// Same sign convention as memcmp: negative when the key sorts before the head's syllable, so
// `find_head` can use it in a lower_bound.
int FindHeadNode(const char (&key)[8], const PinyinHead& head) {
  return std::memcmp(key, head.syllable, sizeof(key));
}

// Little-endian, independent of the host's byte order.
uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reinterprets the 32 little-endian bits as an IEEE float; NaN or infinity are rejected later by
// the loader.
float read_f32(const uint8_t* p) { return std::bit_cast<float>(read_u32(p)); }

// Eight name bytes as a number that orders as the bytes do.
uint64_t name_key(const uint8_t* p) {
  uint64_t key = 0;
  // Big-endian packing: the first byte is most significant, so comparing keys as integers gives
  // the same order as memcmp on the eight bytes.
  for (int i = 0; i < 8; ++i) key = key << 8 | p[i];
  return key;
}

size_t letter_count(const CandidatePinyin& record) {
  // Letters in the record, which is also the number of digits it has consumed, since each digit
  // stands for one letter.
  return std::strlen(record.pinyin) - static_cast<size_t>(record.sep_count);
}

std::string_view last_syllable(std::string_view pinyin) {
  // With no separator the whole text is the one syllable.
  size_t cut = pinyin.rfind('\'');
  return cut == std::string_view::npos ? pinyin : pinyin.substr(cut + 1);
}

}  // namespace

char digit_of_letter(char letter) {
  // E.g. 'h' gives '4' and 'z' gives '9'; the result is a character, not a number.
  if (letter >= 'a' && letter <= 'z') return kKeyLetters[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kKeyLetters[letter - 'A'];
  return 0;
}

const DigitTreeNode* DigitTreeNode::child(char key) const {
  // Keys 0, 1 and anything else have no child, so a walk down the trie stops there.
  if (key < '2' || key > '9') return nullptr;
  return children[static_cast<size_t>(key - '2')].get();
}

size_t count_separator(std::string_view text, size_t* positions, size_t capacity) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    // Positions past `capacity` are not stored but still counted, so a caller can compare the
    // result with its capacity to detect overflow.
    if (positions != nullptr && count < capacity) positions[count] = i;
    ++count;
  }
  return count;
}

int compare_candidate_pinyin(const CandidatePinyin& a, const CandidatePinyin& b) {
  // With seven or more separators on both sides, fewer separators wins outright; otherwise higher
  // frequency sorts first and equal frequencies compare as 0.
  if (a.sep_count >= 7 && b.sep_count >= 7 && a.sep_count != b.sep_count) {
    return a.sep_count < b.sep_count ? -1 : 1;
  }
  if (a.freq > b.freq) return -1;
  if (a.freq < b.freq) return 1;
  return 0;
}

DigitPinyinConverter& DigitPinyinConverter::get_instance() {
  // Built on first use; `kConverterAtLoad` forces that during static initialization.
  static DigitPinyinConverter instance;
  return instance;
}

DigitPinyinConverter::DigitPinyinConverter() : root_(std::make_unique<DigitTreeNode>()) {
  for (const char* entry : kSyllableTable) {
    const size_t length = std::strlen(entry);
    DigitTreeNode* node = root_.get();
    // Each letter moves one level down, so a node's depth equals the number of digits typed; e.g.
    // zhuang ends at the node for 948264.
    for (size_t j = 0; j < length; ++j) {
      const char key = digit_of_letter(entry[j]);
      auto& slot = node->children[static_cast<size_t>(key - '2')];
      if (!slot) {
        slot = std::make_unique<DigitTreeNode>();
        slot->digit = key;
      }
      node = slot.get();
      // Prefixes of 2 to length-1 letters that lead on to a longer syllable.
      if (j >= 1 && j + 1 < length) {
        std::string_view prefix(entry, j + 1);
        bool known = false;
        for (size_t k = 0; k < node->leading_count; ++k) {
          if (prefix == node->leading[k].data()) known = true;
        }
        if (!known && node->leading_count < DigitTreeNode::kMaxLeading) {
          auto& out = node->leading[node->leading_count++];
          std::memcpy(out.data(), prefix.data(), prefix.size());
        }
      }
    }
    // Several syllables share a key run (mi and ni both end at 64); entries past the node's limit
    // are dropped silently.
    if (node->syllable_count < DigitTreeNode::kMaxSyllables) {
      node->syllables[node->syllable_count++] = entry;
    }
  }
}

size_t DigitPinyinConverter::list_syllables(std::string_view digits,
                                            std::array<std::string_view, kMaxListed>& out) const {
  if (digits.empty()) return 0;
  size_t count = 0;
  const DigitTreeNode* node = root_->child(digits[0]);
  // Collects the syllables of every node on the path, so the result lists syllables spelling a
  // prefix of the digits, shortest first: 64 gives the one-key syllables of 6 such as m and n,
  // then mi and ni.
  for (size_t i = 0; node != nullptr; ++i) {
    for (size_t k = 0; k < node->syllable_count && count < out.size(); ++k) {
      out[count++] = node->syllables[k];
    }
    if (i + 1 >= digits.size()) break;
    node = node->child(digits[i + 1]);
  }
  // Only when the path yields nothing, e.g. a lone 7 whose node holds no one-letter syllable, the
  // letters of the first key are offered as initials.
  if (count == 0 && digits[0] >= '2' && digits[0] <= '9') {
    std::string_view initials = kKeyInitials[digits[0] - '2'];
    for (size_t k = 0; k < initials.size(); ++k) out[count++] = initials.substr(k, 1);
  }
  return count;
}

const char* DigitPinyinConverter::get_single_pinyin(const char* digits, size_t* count) {
  if (count != nullptr) *count = 0;
  if (digits == nullptr || digits[0] == '\0') return nullptr;
  std::array<std::string_view, kMaxListed> listed;
  const size_t n = list_syllables(digits, listed);
  // Zeroing first leaves the listing terminated wherever the loop stops.
  std::memset(listing_, 0, sizeof(listing_));
  size_t used = 0;
  size_t written = 0;
  for (size_t k = 0; k < n; ++k) {
    // Room for the syllable, its "#" and the final zero.
    if (used + listed[k].size() + 2 > sizeof(listing_)) break;
    std::memcpy(listing_ + used, listed[k].data(), listed[k].size());
    used += listed[k].size();
    listing_[used++] = '#';
    ++written;
  }
  if (count != nullptr) *count = written;
  // The buffer is a member, so the next call overwrites the text this pointer shows.
  return listing_;
}

void DigitPinyinConverter::clear_frequency_data() {
  heads_.clear();
  pair_freqs_.clear();
}

// The bytes of a frequency image by position: an image in memory, or a file read a window at a
// time. The file is gone over once, into the pair table: a buffer of its size, or its mapped
// pages, would only be left behind.
class FreqImageReader {
 public:
  FreqImageReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  FreqImageReader(std::FILE* fp, uint64_t length) : fp_(fp), length_(length) {}

  /// `count` bytes at `at`, valid until the next call; nullptr past the end or when the file
  /// cannot be read.
  const uint8_t* bytes(uint64_t at, size_t count) {
    // Written as `count > length_ - at` so the check cannot overflow for large counts.
    if (at > length_ || count > length_ - at) return nullptr;
    if (data_ != nullptr) return data_ + at;
    // A file read refills the window only when the request falls outside it; the window is at
    // least 64 KiB but never runs past the end of the file.
    if (at < window_at_ || at + count > window_at_ + window_.size()) {
      constexpr size_t kWindowBytes = 64 * 1024;
      const auto size =
          static_cast<size_t>(std::min<uint64_t>(std::max(kWindowBytes, count), length_ - at));
      window_.resize(size);
      window_at_ = at;
      if (at > static_cast<uint64_t>(std::numeric_limits<long>::max()) ||
          std::fseek(fp_, static_cast<long>(at), SEEK_SET) != 0 ||
          std::fread(window_.data(), 1, size, fp_) != size) {
        // An empty window makes every later request miss it and retry the read rather than reuse
        // stale bytes.
        window_.clear();
        return nullptr;
      }
    }
    return window_.data() + (at - window_at_);
  }

 private:
  const uint8_t* data_ = nullptr;
  std::FILE* fp_ = nullptr;
  uint64_t length_ = 0;
  std::vector<uint8_t> window_;
  uint64_t window_at_ = 0;
};

// A null buffer clears any frequency data loaded before and reports failure.
bool DigitPinyinConverter::load_buffer(const uint8_t* data, size_t length) {
  if (data == nullptr) {
    clear_frequency_data();
    return false;
  }
  FreqImageReader image(data, length);
  return load_image(image);
}

bool DigitPinyinConverter::load_image(FreqImageReader& image) {
  // Cleared first, and the new tables are only moved in at the end, so any failure below leaves
  // the converter with no frequency data.
  clear_frequency_data();
  const uint8_t* p = image.bytes(0, 4);
  if (p == nullptr) return false;
  const uint64_t head_count = read_u32(p);
  if (head_count == 0 || head_count > kMaxHeads) return false;
  // Head records follow the 4-byte count; the pair count comes right after the last head record.
  const uint64_t heads_end = 4 + kHeadRecordBytes * head_count;
  p = image.bytes(heads_end, 4);
  if (p == nullptr) return false;
  const uint64_t bigram_count = read_u32(p);
  if (bigram_count == 0) return false;
  const uint64_t bigrams_at = heads_end + 4;
  // Checking that the last pair record lies within the image bounds every pair offset validated
  // below.
  if (image.bytes(bigrams_at + kBigramRecordBytes * (bigram_count - 1), kBigramRecordBytes) ==
      nullptr)
    return false;

  std::vector<PinyinHead> heads(head_count);
  for (uint64_t i = 0; i < head_count; ++i) {
    p = image.bytes(4 + kHeadRecordBytes * i, kHeadRecordBytes);
    if (p == nullptr) return false;
    PinyinHead& head = heads[i];
    // Record layout: 8 name bytes, unigram float at 8, first pair index at 12, pair count at 16.
    std::memcpy(head.syllable, p, sizeof(head.syllable));
    head.unigram = read_f32(p + 8);
    head.first_bigram = read_u32(p + 12);
    head.bigram_count = read_u32(p + 16);
    // Conditional probabilities divide by the unigram.
    if (!(head.unigram > 0.0f) || !std::isfinite(head.unigram)) return false;
    // Widened to 64 bits so a huge first index plus count cannot wrap past the check.
    if (uint64_t{head.first_bigram} + head.bigram_count > bigram_count) return false;
  }
  // Syllables as numbers that order as their padded bytes do, to find the columns by.
  std::vector<uint64_t> columns(head_count);
  for (size_t i = 0; i < heads.size(); ++i)
    columns[i] = name_key(reinterpret_cast<const uint8_t*>(heads[i].syllable));
  // A pair listed twice counts as its first record: the one a search of its sorted range finds.
  std::vector<float> pairs(head_count * head_count, std::numeric_limits<float>::quiet_NaN());
  for (size_t row = 0; row < heads.size(); ++row) {
    const PinyinHead& head = heads[row];
    // A range is in the heads' order: each column is looked for from the one found before.
    size_t column = 0;
    for (uint32_t k = 0; k < head.bigram_count; ++k) {
      const uint8_t* record = image.bytes(
          bigrams_at + kBigramRecordBytes * (uint64_t{head.first_bigram} + k), kBigramRecordBytes);
      if (record == nullptr) return false;
      const uint64_t key = name_key(record);
      while (column < columns.size() && columns[column] < key) ++column;
      if (column == columns.size() || columns[column] != key) {
        // Out of order: the head a search finds (find_head's, for a sorted file).
        const auto found = std::lower_bound(columns.begin(), columns.end(), key);
        // A pair naming a syllable that has no head record makes the whole image invalid.
        if (found == columns.end() || *found != key) return false;
        column = static_cast<size_t>(found - columns.begin());
      }
      const float freq = read_f32(record + 8);
      if (!std::isfinite(freq)) return false;
      float& cell = pairs[row * head_count + column];
      // Later duplicates of a pair are ignored.
      if (std::isnan(cell)) cell = freq;
    }
  }
  heads_ = std::move(heads);
  pair_freqs_ = std::move(pairs);
  return true;
}

bool DigitPinyinConverter::load_file(const char* path) {
  if (path == nullptr) return false;
  // C stdio: a read error is a return value here, never an exception.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(std::fopen(path, "rb"), &std::fclose);
  if (!fp) return false;
  // An earlier successful load is kept and the new path is not read, though it must still open.
  if (loaded_) return true;
  struct stat info {};
  // Only regular files are accepted, so the size from fstat is the number of bytes the reader may
  // request.
  if (fstat(fileno(fp.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    clear_frequency_data();
    return false;
  }
  FreqImageReader image(fp.get(), static_cast<uint64_t>(info.st_size));
  loaded_ = load_image(image);
  return loaded_;
}

const PinyinHead* DigitPinyinConverter::find_head(std::string_view syllable) const {
  char key[8];
  if (!pad_key(syllable, key)) return nullptr;
  // A binary search that finds the syllable only when `heads_` lies in ascending byte order of the
  // padded names.
  auto it = std::lower_bound(
      heads_.begin(), heads_.end(), key,
      [](const PinyinHead& head, const char(&k)[8]) { return FindHeadNode(k, head) > 0; });
  if (it == heads_.end() || FindHeadNode(key, *it) != 0) return nullptr;
  return &*it;
}

double DigitPinyinConverter::conditional(const PinyinHead* head, std::string_view next) const {
  if (head == nullptr) return kFloor;
  if (const PinyinHead* column = find_head(next)) {
    const auto row = static_cast<size_t>(head - heads_.data());
    const float freq =
        pair_freqs_[row * heads_.size() + static_cast<size_t>(column - heads_.data())];
    // Pair frequency over the first syllable's unigram: the probability of `next` following
    // `head`.
    if (!std::isnan(freq)) return double{freq} / head->unigram;
  }
  // A missing pair, or a `next` with no head, falls back to the floor frequency scaled by the same
  // unigram.
  return double{kFloor} / head->unigram;
}

float DigitPinyinConverter::get_pinyin_freq(std::string_view pinyin) const {
  size_t positions[kMaxSeparators];
  const size_t separators = count_separator(pinyin, positions, kMaxSeparators);
  if (separators == 0) {
    const PinyinHead* head = find_head(pinyin);
    // A single unknown syllable scores 0, not the floor that unknown parts of a longer chain get.
    return head != nullptr ? head->unigram : 0.0f;
  }
  // Too many separators to locate gives just the floor, without scoring any syllable.
  if (separators > kMaxSeparators) return kFloor;
  const PinyinHead* head = find_head(pinyin.substr(0, positions[0]));
  if (head == nullptr) return kFloor;
  double freq = head->unigram;
  for (size_t k = 0; k < separators; ++k) {
    const size_t start = positions[k] + 1;
    const size_t end = k + 1 < separators ? positions[k + 1] : pinyin.size();
    const std::string_view next = pinyin.substr(start, end - start);
    // For ni'hao this is unigram(ni) times pair(ni,hao) over unigram(ni), i.e. the pair frequency
    // itself; each further syllable multiplies in its conditional.
    freq *= conditional(head, next);
    // An unknown syllable leaves `head` null, so the next step's conditional falls back to the
    // floor.
    head = find_head(next);
  }
  return static_cast<float>(freq);
}

std::vector<RankedSpelling> DigitPinyinConverter::best_spellings(std::string_view digits, size_t n,
                                                                 size_t max_letters) const {
  struct Beginning {
    RankedSpelling spelling;
    const PinyinHead* last;
  };
  auto likelier = [](const Beginning& a, const Beginning& b) {
    if (a.spelling.log_freq != b.spelling.log_freq)
      return a.spelling.log_freq > b.spelling.log_freq;
    // Ties in likelihood fall back to text order so the ranking does not depend on insertion
    // order.
    return a.spelling.pinyin < b.spelling.pinyin;
  };
  const double log_floor = std::log(double{kFloor});
  // ends[p]: the beginnings that spell digits[0..p).
  std::vector<std::vector<Beginning>> ends(digits.size() + 1);
  ends[0].push_back({{std::string(), 0.0}, nullptr});
  std::array<std::string_view, kMaxListed> listed;
  // Positions are visited in order, so every spelling ending at `p` has been pushed before `p` is
  // expanded; n of 0 skips the search and returns nothing.
  for (size_t p = 0; p < digits.size() && n > 0; ++p) {
    std::vector<Beginning>& here = ends[p];
    if (here.empty()) continue;
    std::sort(here.begin(), here.end(), likelier);
    // Only the n likeliest spellings ending at each position are extended.
    if (here.size() > n) here.resize(n);
    const size_t count = list_syllables(digits.substr(p), listed);
    for (size_t k = 0; k < count; ++k) {
      const std::string_view syllable = listed[k];
      const PinyinHead* head = find_head(syllable);
      for (const Beginning& before : here) {
        const bool first = before.spelling.pinyin.empty();
        const size_t length = before.spelling.pinyin.size() + (first ? 0 : 1) + syllable.size();
        // Spellings that would exceed `max_letters`, separators included, are not extended.
        if (length > max_letters) continue;
        double log_freq = before.spelling.log_freq;
        if (first) {
          log_freq += head != nullptr ? std::log(double{head->unigram}) : log_floor;
        } else {
          log_freq += std::log(conditional(before.last, syllable));
        }
        std::string pinyin = before.spelling.pinyin;
        if (!first) pinyin += '\'';
        pinyin += syllable;
        // Stored under the position after the syllable's digits, one digit per letter.
        ends[p + syllable.size()].push_back({{std::move(pinyin), log_freq}, head});
      }
    }
    // Swapping with an empty vector releases the position's memory, which is no longer needed.
    std::vector<Beginning>().swap(here);
  }
  std::vector<Beginning>& whole = ends[digits.size()];
  std::sort(whole.begin(), whole.end(), likelier);
  std::vector<RankedSpelling> out;
  for (size_t i = 0; i < whole.size() && i < n; ++i) {
    // Empty input leaves only the empty start spelling at the end, which is skipped, so the result
    // is empty.
    if (!whole[i].spelling.pinyin.empty()) out.push_back(std::move(whole[i].spelling));
  }
  return out;
}

bool DigitPinyinConverter::add_candidate(const CandidatePinyin& record) {
  // When the array is full the record is dropped; the false result tells `convert` no growth
  // happened.
  if (count_ >= kMaxCandidates) return false;
  candidates_[count_++] = record;
  return true;
}

void DigitPinyinConverter::sort_candidates() {
  // Insertion sort: the comparator has cycles, and this stays in bounds and
  // terminates whatever it answers.
  for (size_t i = 1; i < count_; ++i) {
    const CandidatePinyin moving = candidates_[i];
    size_t j = i;
    // Moves an element only while it compares strictly before its neighbour, so equal records keep
    // their order.
    while (j > 0 && compare_candidate_pinyin(moving, candidates_[j - 1]) < 0) {
      candidates_[j] = candidates_[j - 1];
      --j;
    }
    candidates_[j] = moving;
  }
}

size_t DigitPinyinConverter::convert(const char* digits) {
  count_ = 0;
  if (digits == nullptr) return 0;
  const std::string_view input(digits);
  std::array<std::string_view, kMaxListed> listed;

  // Seeds with each syllable spelling a prefix of the input, scored by its unigram (0 when
  // unknown) and with no separators.
  const size_t first = list_syllables(input, listed);
  for (size_t k = 0; k < first; ++k) {
    CandidatePinyin record{};
    std::memcpy(record.pinyin, listed[k].data(), listed[k].size());
    record.freq = get_pinyin_freq(listed[k]);
    add_candidate(record);
  }
  for (const SpecialDigits& special : kSpecialDigits) {
    if (input != special.digits) continue;
    CandidatePinyin record{};
    std::memcpy(record.pinyin, special.pinyin.data(), special.pinyin.size());
    record.freq = kSpecialFreq;
    record.sep_count = static_cast<int32_t>(count_separator(special.pinyin, nullptr, 0));
    add_candidate(record);
  }

  // Each pass rebuilds the candidate set from a snapshot of the previous one and stops once a pass
  // adds no record that still has digits left to spell.
  bool another_pass = true;
  while (another_pass) {
    another_pass = false;
    const std::array<CandidatePinyin, kMaxCandidates> previous = candidates_;
    const size_t previous_count = count_;
    count_ = 0;
    for (size_t r = 0; r < previous_count; ++r) {
      const CandidatePinyin& record = previous[r];
      const size_t length = std::strlen(record.pinyin);
      const size_t consumed = letter_count(record);
      // A record that covers the input, or has no room left to grow, is final.
      if (consumed >= input.size() || length + 2 > kPinyinPlaces) {
        add_candidate(record);
        continue;
      }
      // The next syllables are listed from the first unconsumed digit.
      const size_t n = list_syllables(input.substr(consumed), listed);
      const float chain = get_pinyin_freq(record.pinyin);
      const PinyinHead* last = find_head(last_syllable(record.pinyin));
      const size_t free = kPinyinPlaces - length;
      for (size_t k = 0; k < n; ++k) {
        CandidatePinyin grown = record;
        grown.pinyin[length] = '\'';
        // A syllable is cut to the room left after the separator, so the record never outgrows its
        // places.
        const size_t letters = std::min(listed[k].size(), free - 1);
        std::memcpy(grown.pinyin + length + 1, listed[k].data(), letters);
        // Chained likelihood of the old spelling times the chance of the new syllable after its
        // last one.
        grown.freq = static_cast<float>(chain * conditional(last, listed[k]));
        grown.sep_count = record.sep_count + 1;
        if (add_candidate(grown) && consumed + letters < input.size()) another_pass = true;
      }
      sort_candidates();
      // Sorting and truncating after every expanded record keeps at most `kKeptPerPass` records,
      // likeliest first, while the pass continues.
      count_ = std::min(count_, kKeptPerPass);
    }
  }
  sort_candidates();
  return count_;
}

const char* DigitPinyinConverter::get_pinyin(size_t index, char* dest, size_t capacity) const {
  if (index >= count_) return nullptr;
  const char* text = candidates_[index].pinyin;
  if (dest != nullptr) {
    // Copies at most `capacity` letters, then writes a terminating zero after them.
    const size_t n = std::min(std::strlen(text), capacity);
    std::memcpy(dest, text, n);
    dest[n] = '\0';
  }
  return text;
}

float DigitPinyinConverter::get_freq(size_t index) const {
  // Out-of-range indexes give 0 instead of failing.
  return index < count_ ? candidates_[index].freq : 0.0f;
}

// The converter is ready before anything else runs, as the keyboard expects.
[[maybe_unused]] const DigitPinyinConverter& kConverterAtLoad =
    DigitPinyinConverter::get_instance();

}  // namespace pavona::engine
