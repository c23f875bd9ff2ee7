#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "platform/Geometry.h"

namespace pavona {

/// Expression pages by class name. The host makes the page of a tab by name and starts the
/// list updates by name, so it never includes a page's header: pages and host can be built
/// in any order. Each page registers itself once, from its own source file:
///
///   PAVONA_EMOJI_PAGE(KLEmojiImageView,
///                     [](platform::Rect frame) { return std::make_shared<KLEmojiImageView>(frame);
///                     }, &KLEmojiImageView::updatePlist)
///
/// and is listed in `pavona_expression_pages(...)` in the folder's CMakeLists.txt, which
/// keeps its object file in every program that links the library. Thread-safe.
class KLEmojiPageRegistry {
 public:
  /// Makes a page; `frame` is the host's bounds (a page loaded at its own size may ignore it).
  using Factory = std::function<std::shared_ptr<KLEmojiSubview>(platform::Rect frame)>;
  /// The page's server update of its list file, for the job's home; runs on a background
  /// queue.
  using Update = std::function<void(const KLEmojiUpdateJob& job)>;

  /// Adds or replaces the page called `className`. Returns true (for static registration).
  static bool registerPage(std::string className, Factory factory, Update update = {});
  /// A new page of that class, or null (and a log line) when no such page is registered.
  static std::shared_ptr<KLEmojiSubview> makePage(std::string_view className, platform::Rect frame);
  /// Runs the page's update; false when the class is unknown or has none.
  static bool updatePlist(std::string_view className, const KLEmojiUpdateJob& job);
  static bool isRegistered(std::string_view className);
  /// The registered factory and update (empty when none); tests put them back after faking.
  static Factory factory(std::string_view className);
  static Update update(std::string_view className);
  /// Forgets the page (tests).
  static void unregisterPage(std::string_view className);
  /// Registered class names, sorted.
  static std::vector<std::string> classNames();
};

}  // namespace pavona

/// Registers a page from its source file. The C-linkage variable is the anchor that the
/// folder's CMakeLists.txt asks the linker to keep.
#define PAVONA_EMOJI_PAGE(ClassName, factory, ...)                                                 \
  extern "C" {                                                                                     \
  bool pavona_expression_page_##ClassName =                                                        \
      ::pavona::KLEmojiPageRegistry::registerPage(#ClassName, factory __VA_OPT__(, ) __VA_ARGS__); \
  }
