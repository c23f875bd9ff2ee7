/*
 * Helpers for the emoji page tests: a panel that records the calls made on it, and a guard that
 * swaps a page's entry in the page registry for the length of one test. The guard saves the old
 * factory and update before it registers the new pair, and on destruction it either restores them
 * or removes the name.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLEmojiViewDelegate.h"
#include "keyboard/expressions/KLPromotionViewDelegate.h"
#include "tests/platform/UiFixture.h"

namespace pavona::testing {

/// Stands in for the key panel: records what the host and the promotion card ask of it.
class RecordingPanel : public KLEmojiViewDelegate, public KLPromotionViewDelegate {
 public:
  // Inserts and share requests are kept in call order, so tests can compare whole sequences.
  void insertEmoji(const std::string& text) override { inserted.push_back(text); }
  void deleteEmoji() override { ++deletions; }
  void goApptoShareWithDic(const platform::PlistValue& item,
                           const std::optional<std::string>& fileName) override {
    shareRequests.push_back({item, fileName});
  }

  struct ShareRequest {
    platform::PlistValue item;
    std::optional<std::string> fileName;
  };
  std::vector<std::string> inserted;
  int deletions = 0;
  std::vector<ShareRequest> shareRequests;
};

/// Replaces a page's registration for one test and puts the real one back afterwards.
class ScopedPage {
 public:
  // The old entry is read in the member initialisers, before the body registers the new one; name_
  // is declared first, so it is set before the others read it.
  ScopedPage(std::string className, KLEmojiPageRegistry::Factory factory,
             KLEmojiPageRegistry::Update update = {})
      : name_(std::move(className)),
        hadPage_(KLEmojiPageRegistry::isRegistered(name_)),
        factory_(KLEmojiPageRegistry::factory(name_)),
        update_(KLEmojiPageRegistry::update(name_)) {
    KLEmojiPageRegistry::registerPage(name_, std::move(factory), std::move(update));
  }
  // A page that was not registered before is removed, not left with the test's factory.
  ~ScopedPage() {
    if (hadPage_) {
      KLEmojiPageRegistry::registerPage(name_, factory_, update_);
    } else {
      KLEmojiPageRegistry::unregisterPage(name_);
    }
  }
  // Copying is deleted so the saved entry is put back only once.
  ScopedPage(const ScopedPage&) = delete;
  ScopedPage& operator=(const ScopedPage&) = delete;

 private:
  std::string name_;
  bool hadPage_;
  KLEmojiPageRegistry::Factory factory_;
  KLEmojiPageRegistry::Update update_;
};

}  // namespace pavona::testing
