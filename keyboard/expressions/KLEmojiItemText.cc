/*
 * Splits an item's content at each marker made of a backslash and an n, and joins the pieces with
 * line feeds: content a, marker, b gives lines a and b; a trailing marker leaves a last empty
 * line.
 */
#include "keyboard/expressions/KLEmojiItemText.h"

namespace pavona {

std::vector<std::string> emojiItemLines(const std::optional<std::string>& content) {
  std::vector<std::string> out;
  if (!content) return out;
  size_t start = 0;
  while (true) {
    size_t at = content->find("\\n", start);
    out.push_back(content->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 2;
  }
  return out;
}

std::string emojiItemText(const std::optional<std::string>& content) {
  std::string out;
  auto lines = emojiItemLines(content);
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace pavona
