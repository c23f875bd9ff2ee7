#pragma once
// Shared helpers of the engine benchmarks: the development sets, the decoder
// opened on the bundle's dictionary with a scratch user dictionary, and
// percentile figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/im.h"
#include "platform/Utf.h"

namespace pavona::bench {

struct DevLine {
  std::string keys;       // letters or digits as typed
  std::string hanzi;      // expected text, UTF-8
  std::string syllables;  // pinyin with "'" between syllables
};

inline std::vector<DevLine> load_dev(const std::filesystem::path& file) {
  std::vector<DevLine> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    DevLine d;
    if (std::getline(fields, d.keys, '\t') && std::getline(fields, d.hanzi, '\t') &&
        std::getline(fields, d.syllables)) {
      out.push_back(std::move(d));
    }
  }
  return out;
}

/// The development data folder: argv[1], else the sets kept in the repository.
inline std::filesystem::path dev_dir(int argc, char** argv) {
  if (argc > 1) return argv[1];
  return std::filesystem::path(PAVONA_SOURCE_DIR) / "bench" / "data";
}

/// Opens the decoder on the bundle's system dictionary and a fresh user
/// dictionary in a scratch folder; loads the syllable frequencies.
inline bool open_bundle_decoder(const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  std::filesystem::path usr = scratch / "usr_dict.dat";
  std::filesystem::remove(usr);
  std::filesystem::path bundle(PAVONA_BUNDLE_DIR);
  im_digit_load_data((bundle / "pinyin_freq.dat").c_str());
  return im_open_decoder((bundle / "dict_pinyin.dat").c_str(), usr.c_str());
}

inline std::string utf16_to_utf8(const char16_t* s) {
  return s == nullptr ? std::string() : platform::Utf::toUtf8(s);
}

using Clock = std::chrono::steady_clock;

inline double micros_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

/// Prints "name: n=... p50=... p95=... max=..." in microseconds.
inline void print_percentiles(const char* name, std::vector<double> v) {
  if (v.empty()) {
    std::printf("%-28s n=0\n", name);
    return;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
  };
  std::printf("%-28s n=%-7zu p50=%8.1f us  p95=%8.1f us  max=%9.1f us\n", name, v.size(), at(0.5),
              at(0.95), v.back());
}

}  // namespace pavona::bench
