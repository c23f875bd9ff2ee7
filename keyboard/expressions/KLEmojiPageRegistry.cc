/*
 * Maps page class names to a factory that builds the page and an update that refreshes its list.
 * One mutex guards the map; lookups copy the entry out under it, so factories and updates run
 * without the lock held and may themselves register or look up pages.
 */
#include "keyboard/expressions/KLEmojiPageRegistry.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/Log.h"

namespace pavona {
namespace {

struct Entry {
  KLEmojiPageRegistry::Factory factory;
  KLEmojiPageRegistry::Update update;
};

// Function-local statics: pages register from static initialisers of other files.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

// std::less<> lets string_view names be looked up without building a string.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> pages;
  return pages;
}

std::optional<Entry> find(std::string_view className) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(className);
  if (it == registry().end()) return std::nullopt;
  return it->second;
}

}  // namespace

// A second registration of a name replaces the first; true in every case.
bool KLEmojiPageRegistry::registerPage(std::string className, Factory factory, Update update) {
  std::lock_guard lock(registryMutex());
  registry()[std::move(className)] = {std::move(factory), std::move(update)};
  return true;
}

std::shared_ptr<KLEmojiSubview> KLEmojiPageRegistry::makePage(std::string_view className,
                                                              platform::Rect frame) {
  auto entry = find(className);
  // An entry with an empty factory is treated like a missing one.
  if (!entry || !entry->factory) {
    platform::Log::warning("expressions", "no page registered as " + std::string(className));
    return nullptr;
  }
  return entry->factory(frame);
}

bool KLEmojiPageRegistry::updatePlist(std::string_view className, const KLEmojiUpdateJob& job) {
  auto entry = find(className);
  // False when no update is registered; otherwise the update runs on the caller's thread.
  if (!entry || !entry->update) return false;
  entry->update(job);
  return true;
}

bool KLEmojiPageRegistry::isRegistered(std::string_view className) {
  return find(className).has_value();
}

KLEmojiPageRegistry::Factory KLEmojiPageRegistry::factory(std::string_view className) {
  auto entry = find(className);
  return entry ? entry->factory : Factory();
}

KLEmojiPageRegistry::Update KLEmojiPageRegistry::update(std::string_view className) {
  auto entry = find(className);
  return entry ? entry->update : Update();
}

void KLEmojiPageRegistry::unregisterPage(std::string_view className) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(className);
  if (it != registry().end()) registry().erase(it);
}

// Names come in the map's sorted order.
std::vector<std::string> KLEmojiPageRegistry::classNames() {
  std::lock_guard lock(registryMutex());
  std::vector<std::string> names;
  for (const auto& [name, entry] : registry()) names.push_back(name);
  return names;
}

}  // namespace pavona
