// The controller's background work: the contacts import, the trigger of the learned-word
// upload and the record of recently committed characters.
#include <algorithm>
#include <memory>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KLSettingsQueue.h"
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/AddressBook.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

using platform::Alert;
using platform::SettingsStore;
using platform::Utf;

constexpr const char* kContactsLogArea = "keyboard";
constexpr const char* kLatinLetters = "qwertyuioplkjhgfdsazxcvbnmQWERTYUIOPLKJHGFDSAZXCVBNM";
constexpr std::size_t kRecentCharacters = 5;

std::string lowerCased(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

// ---- Contacts ---------------------------------------------------------------------------------

void KeyboardViewController::showContactsOffer() {
  // The name and the name-and-number in Chinese quotation marks, the entry as the keyboard
  // shows it.
  const std::string message =
      "成功导入通讯录词库后，您可以直接输入您的通讯录中人名，如“张三”，和对应联系方式，如"
      "“张三：18600000001”。";
  platform::Owner owner(this);
  auto alert =
      std::make_shared<Alert>("导入通讯录词库", message, std::vector<std::string>{"取消", "确认"},
                              [this, owner](int index) {
                                if (index == 0) {
                                  KLSettings::setContactsImport(KLContactsImport::kDeclined);
                                } else if (index == 1 && owner.alive()) {
                                  getUserPhone();
                                }
                              });
  alert->show();
}

void KeyboardViewController::getUserPhone() {
  work().async(*platform::DispatchQueue::global(), [this, work = work()] {
    const std::optional<bool> stored = importContacts();
    // Refused access says nothing: the offer comes back at the next appearance.
    if (!stored) return;
    work.post([this, ok = *stored] { showImportResult(ok); });
  });
}

void KeyboardViewController::showImportResult(bool stored) {
  const char* title = stored ? "导入通讯录词库成功" : "导入通讯录词库失败";
  auto alert =
      std::make_shared<Alert>(title, "", std::vector<std::string>{"取消", "确认"}, nullptr);
  alert->show();
}

std::string KeyboardViewController::iphoneString(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(icu::UnicodeString("(\\W|\\d|[a-z])"), 0, status);
  if (U_FAILURE(status)) return name;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  matcher.reset(text);
  if (!matcher.find()) return name;
  const int32_t start = matcher.start(status);
  if (U_FAILURE(status)) return name;
  std::string kept;
  text.tempSubString(0, start).toUTF8String(kept);
  return kept;
}

std::optional<bool> KeyboardViewController::importContacts() {
  bool granted = false;
  platform::AddressBook::requestAccess([&](bool answer) { granted = answer; });
  if (!granted) return std::nullopt;

  const double start = platform::Clock::now();
  auto resources = KLResourceManager::sharedManager();
  bool stored = true;
  for (const auto& person : platform::AddressBook::people()) {
    const std::string name =
        iphoneString(lowerCased(person.lastName + person.middleName + person.firstName));
    platform::Log::debug(kContactsLogArea, "->" + name + "<-");
    // A name made only of Latin letters, digits or signs keeps nothing to type it by.
    if (name.empty()) continue;
    const std::string phone = person.phones.empty() ? std::string() : person.phones.front();
    const std::string withPhone = name + ":" + phone;
    std::string pinyin = resources->pinyinOfHanzi(name);
    pinyin.erase(std::remove(pinyin.begin(), pinyin.end(), '\''), pinyin.end());
    const std::string digits = KLResourceManager::numberOfPinyin(pinyin);

    auto row = [&](const std::string& key, const std::string& hanzi,
                   std::optional<std::string> show, KLWordDataType type) {
      KLUserWordRow r;
      r.pingyin = key;
      r.hanzi = hanzi;
      r.count = 1;
      r.position = -1;
      r.time = start;
      r.pingyinshow = std::move(show);
      r.datatype = type;
      return r;
    };
    // A failing row does not stop the others, but the import no longer counts as done.
    stored &= KLUserDictOperate::insertDataToWordList(
        row(pinyin, name, std::nullopt, KLWordDataType::kContactName), 0);
    stored &= KLUserDictOperate::insertDataToWordList(
        row(pinyin, withPhone, std::nullopt, KLWordDataType::kContactPhone), 0);
    stored &= KLUserDictOperate::insertDataToWordList(
        row(digits, name, pinyin, KLWordDataType::kContactName), 1);
    stored &= KLUserDictOperate::insertDataToWordList(
        row(digits, withPhone, pinyin, KLWordDataType::kContactPhone), 1);
  }
  if (!stored) {
    platform::Log::warning(kContactsLogArea, "contacts import: the user word store refused rows");
    return false;
  }
  auto group = SettingsStore::appGroup();
  group->setDate(start, KLSettings::kGetUserPhoneTime);
  group->synchronize();
  KLSettings::setContactsImport(KLContactsImport::kImported);
  return true;
}

// ---- Learned-word upload -----------------------------------------------------------------------

std::optional<std::optional<double>> KeyboardViewController::uploadSince(
    std::optional<double> lastUpload, double now) {
  if (!lastUpload) return std::optional<double>();
  if (now - *lastUpload > kUploadInterval) return lastUpload;
  return std::nullopt;
}

void KeyboardViewController::upLoadUserDict(const platform::WorkGroup& work) {
  work.async(*platform::DispatchQueue::global(), [work] {
    const auto last = SettingsStore::standard()->dateForKey(KLUserDictOperate::kUpdateKey);
    if (auto since = uploadSince(last, platform::Clock::now())) {
      KLUserDictOperate::invertWordListToFileFromTime(*since, work);
    }
  });
}

// ---- Recent characters
// ---------------------------------------------------------------------------

void KeyboardViewController::saveEmojiWord(const std::string& text) {
  // Read, extended and stored as one step on the one settings queue, so records started close
  // together each see the one before. The store is the one of the home in use now: the record
  // goes there, never into a home that replaced it meanwhile.
  auto record = [text, settings = SettingsStore::standard()] {
    if (text.find_first_of(kLatinLetters) != std::string::npos) return;
    auto list = settings->arrayForKey(KLSettings::kRecentCharacters)
                    .value_or(platform::PlistValue::Array{});
    for (std::string& ch : Utf::codePoints(text)) list.emplace_back(std::move(ch));
    if (list.size() > kRecentCharacters) {
      list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kRecentCharacters));
    }
    settings->setArray(std::move(list), KLSettings::kRecentCharacters);
    settings->synchronize();
  };
  // A closed queue (the program ends) refuses it: recorded here then, on the main thread, one
  // at a time.
  if (!KLSettingsQueue::shared()->async(record)) record();
}

}  // namespace pavona
