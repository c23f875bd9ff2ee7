#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pavona {

/// The lines of an item's content: the list files separate them by the two characters
/// backslash and n. No content has no lines; an empty one has one empty line.
std::vector<std::string> emojiItemLines(const std::optional<std::string>& content);

/// The content as text to show or insert: each marker becomes a line feed.
std::string emojiItemText(const std::optional<std::string>& content);

}  // namespace pavona
