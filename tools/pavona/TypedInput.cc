/*
 * Checks typed input for the decode and digits commands, each check returning a message that
 * quotes the input escaped for the terminal, or nothing when it is acceptable; tidyPinyin
 * normalises the apostrophes that part syllables.
 */
#include "tools/pavona/TypedInput.h"

#include <algorithm>

#include "platform/Log.h"

namespace pavona::tools {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The input as it is shown back: one line that cannot steer the terminal.
std::string quoted(const std::string& input) { return "\"" + platform::Log::escape(input) + "\""; }

}  // namespace

std::optional<std::string> whyNotPinyin(const std::string& input) {
  const bool lettersOnly =
      std::all_of(input.begin(), input.end(), [](char c) { return isLetter(c) || c == '\''; });
  const bool anyLetter = std::any_of(input.begin(), input.end(), isLetter);
  // Empty input has only letters but no letter, so it fails here; that keeps input.front() below
  // in range.
  if (!lettersOnly || !anyLetter)
    return quoted(input) + " is not pinyin: type its letters a-z, e.g. nihao for 你好";
  // The engine reads a leading ' as an empty syllable and finds nothing.
  if (input.front() == '\'')
    return quoted(input) + " is not pinyin: ' goes between syllables, e.g. ni'hao for 你好";
  return std::nullopt;
}

std::optional<std::string> whyNotKeypadDigits(const std::string& input) {
  const bool keys = !input.empty() && std::all_of(input.begin(), input.end(),
                                                  [](char c) { return c >= '2' && c <= '9'; });
  // Empty input fails too, since keys requires at least one character.
  if (keys) return std::nullopt;
  return quoted(input) +
         " is not keypad digits: type the digits 2-9 of the letters (nihao is 64426)";
}

std::string tidyPinyin(const std::string& pinyin) {
  std::string out;
  for (char c : pinyin) {
    // A ' is dropped at the start or right after another ', and a trailing one is popped below:
    // "'ni''hao'" becomes "ni'hao".
    if (c == '\'' && (out.empty() || out.back() == '\'')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '\'') out.pop_back();
  return out;
}

}  // namespace pavona::tools
