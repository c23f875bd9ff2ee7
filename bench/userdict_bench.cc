// Load and write-back times of the engine's user dictionary at 1k, 10k and
// 50k phrases. The spelling trie is built from the converter's syllable table,
// the phrases are random but fixed by the seed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/digitpinyinconv.h"
#include "engine/spellingtrie.h"
#include "engine/userdict.h"

namespace {

using pavona::engine::UserDict;
namespace fs = std::filesystem;

// Upper case, with the h of ch, sh and zh kept lower case, as the trie wants.
std::string trie_text(const char* syllable) {
  // Shifts each letter to upper case by its offset from 'a', keeping only the h that follows c, s
  // or z. For example, "zhang" becomes "ZhANG" and "hao" becomes "HAO".
  std::string out;
  for (size_t i = 0; syllable[i] != '\0'; ++i) {
    const char c = syllable[i];
    const bool h_of_initial = i == 1 && c == 'h' && std::strchr("csz", syllable[0]) != nullptr;
    out.push_back(h_of_initial ? 'h' : static_cast<char>(c - 'a' + 'A'));
  }
  return out;
}

bool build_trie() {
  std::vector<char> records;
  size_t count = 0;
  for (const char* s : pavona::engine::kSyllableTable) {
    // One-letter syllables are skipped unless they are a, e or o, so "a" stays as a record.
    if (std::strlen(s) < 2 && std::strchr("aeo", s[0]) == nullptr) continue;  // bare initials
    // Each record is 8 bytes: the spelling text from the front, zeros after it, and 100 in the
    // last byte. This matches the record size 8 and the count passed to construct.
    char record[8] = {};
    const std::string text = trie_text(s);
    std::memcpy(record, text.data(), text.size());
    record[7] = 100;
    records.insert(records.end(), record, record + 8);
    ++count;
  }
  return pavona::engine::SpellingTrie::get_instance().construct(records.data(), 8, count, 1.0f,
                                                                100);
}

// Takes the vector by value so sorting leaves the caller's copy alone; with the 7 rounds used
// here, it returns element 3, the fourth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Phrase {
  std::u16string text;
  std::vector<uint16_t> splids;
};

// A phrase of 2 to 4 characters, each drawn from 0x4E00 to 0x9FA5. Each character gets one
// spelling id from 30 up to 29 + spellings, so only full ids are used.
Phrase random_phrase(std::mt19937& rng, uint16_t spellings) {
  std::uniform_int_distribution<int> len(2, 4);
  std::uniform_int_distribution<int> hanzi(0x4E00, 0x9FA5);
  std::uniform_int_distribution<int> splid(30, 29 + spellings);
  Phrase p;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) {
    p.text.push_back(static_cast<char16_t>(hanzi(rng)));
    p.splids.push_back(static_cast<uint16_t>(splid(rng)));
  }
  return p;
}

}  // namespace

int main() {
  if (!build_trie()) {
    std::fprintf(stderr, "userdict_bench: cannot build the spelling trie\n");
    return 1;
  }
  const auto spellings =
      static_cast<uint16_t>(pavona::engine::SpellingTrie::get_cpinstance().get_spelling_num());
  // The directory is emptied before the run and removed at the end, so each size starts with no
  // file.
  const fs::path dir = fs::temp_directory_path() / "pavona-userdict-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::printf("%-8s %10s %12s %12s %14s %12s\n", "phrases", "file KiB", "load ms", "put us",
              "write-back ms", "close ms");
  for (size_t size : {1000u, 10000u, 50000u}) {
    const std::string path = (dir / ("usr_dict_" + std::to_string(size) + ".dat")).string();
    // The generator is seeded with the size, so the phrases for each size are the same on every
    // run.
    std::mt19937 rng(static_cast<unsigned>(size));
    double put_ms = 0;
    {
      UserDict dict;
      dict.load_dict(path.c_str(), pavona::engine::kUserDictIdStart,
                     pavona::engine::kUserDictIdEnd);
      put_ms = millis([&] {
        for (size_t i = 0; i < size; ++i) {
          const Phrase p = random_phrase(rng, spellings);
          dict.put_lemma(p.text.c_str(), p.splids.data(), static_cast<uint16_t>(p.splids.size()),
                         1);
        }
      });
    }
    std::vector<double> loads, writes, closes;
    for (int round = 0; round < 7; ++round) {
      UserDict dict;
      loads.push_back(millis([&] {
        dict.load_dict(path.c_str(), pavona::engine::kUserDictIdStart,
                       pavona::engine::kUserDictIdEnd);
      }));
      // A load that yields fewer lemmas than were put ends the program with status 1, rather than
      // timing an empty dictionary.
      if (dict.number_of_lemmas() < size) {
        std::fprintf(stderr, "userdict_bench: %s did not load\n", path.c_str());
        return 1;
      }
      // A new lemma is put before the timed write_back, and another before the timed close_dict,
      // so each timed call follows a fresh change.
      Phrase p = random_phrase(rng, spellings);
      dict.put_lemma(p.text.c_str(), p.splids.data(), static_cast<uint16_t>(p.splids.size()), 1);
      writes.push_back(millis([&] { dict.write_back(); }));
      p = random_phrase(rng, spellings);
      dict.put_lemma(p.text.c_str(), p.splids.data(), static_cast<uint16_t>(p.splids.size()), 1);
      closes.push_back(millis([&] { dict.close_dict(); }));
    }
    // Prints the file size in KiB, and the put time per phrase in microseconds (put_ms × 1000 ÷
    // size); the other columns are medians of the 7 rounds.
    std::printf("%-8zu %10.1f %12.3f %12.2f %14.3f %12.3f\n", size,
                static_cast<double>(fs::file_size(path)) / 1024.0, median(loads),
                put_ms * 1000.0 / static_cast<double>(size), median(writes), median(closes));
  }
  fs::remove_all(dir);
  return 0;
}
