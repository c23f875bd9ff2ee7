#pragma once

#include <functional>
#include <string_view>

namespace pavona::platform {

/// Cuts a page's text into the words and spaces the HTML engine makes an element of each:
/// Latin words end at spaces; Chinese text may break after any character except before
/// closing punctuation. The same cut counts a page's elements before the engine reads it.
void splitHtmlWords(std::string_view text, const std::function<void(std::string_view)>& onWord,
                    const std::function<void(std::string_view)>& onSpace);

}  // namespace pavona::platform
