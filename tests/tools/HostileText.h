// Text a person may hand the program that would break or steer a terminal if it came back as
// it is, and the check that what the program shows of it stays one plain line.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf.h"

namespace pavona::testing_support {

struct HostileText {
  const char* what;
  std::string text;
  std::string shows;  // a part of what the program shows of it (empty: any)
};

// `size` random bytes of a fixed seed; without NUL when the text must fit an argument.
inline std::string randomBytes(std::size_t size, bool nul) {
  std::mt19937 bytes(74);
  std::string text;
  while (text.size() < size) {
    const auto byte = static_cast<char>(bytes() & 0xff);
    if (byte != '\0' || nul) text += byte;
  }
  return text;
}

inline const std::vector<HostileText>& hostileTexts() {
  static const std::vector<HostileText> texts = {
      {"a control character", "ni\x01hao", "ni\\x01hao"},
      {"a carriage return", "ni\rhao", "ni\\rhao"},
      {"an escape that clears the terminal", "\x1b[2J", "\\x1b[2J"},
      {"a newline", "ni\nhao", "ni\\nhao"},
      {"bytes that are not UTF-8", "ni\xff\xfehao", "ni\\xff\\xfehao"},
      {"a line separator and a direction override", "ni\u2028\u202ehao", "ni\\u2028\\u202ehao"},
      {"random bytes", randomBytes(2000, false), ""},
  };
  return texts;
}

// Why `text` is not lines that each read as one plain line (every line ended by its newline,
// none holding a control character, a separator, a direction override or a byte that is not
// UTF-8); empty when it is.
inline std::string whyNotPlainLines(std::string_view text) {
  if (!text.empty() && text.back() != '\n') return "the last line has no newline";
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end - start);
    if (!platform::Utf::isValidUtf8(line)) return "a line is not UTF-8: " + std::string(line);
    for (std::size_t at = 0; at < line.size();) {
      const auto c = platform::Utf::next(line, at);
      if (!c || platform::Utf::breaksOrTurnsText(*c) || platform::Utf::isFormatCharacter(*c))
        return "a line holds a control character: " + std::string(line);
    }
    start = end + 1;
  }
  return "";
}

}  // namespace pavona::testing_support
