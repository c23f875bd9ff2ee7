#include <algorithm>
#include <memory>
#include <string>

#include "keyboard/expressions/KLEmojiHomeView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLMessageView.h"
#include "keyboard/expressions/KLPromotionView.h"
#include "keyboard/expressions/KLShareViewController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// ---- Expression host, system emoji page, toast, promotion card, share page -------------

// The height the key panel gives the host on this device and orientation, the same for
// every tab: switching tabs never changes the keyboard's height.
double keyboardHeight() {
  if (Device::current().isPad()) return KLDeviceUtil::isiPad() ? 264 : 297;
  return KLSizeUtil::keyboardNormalHeight(isLandscape(Environment::orientation()));
}

PlistValue emojiItems(std::initializer_list<std::pair<const char*, const char*>> items) {
  PlistValue::Array array;
  for (auto [icon, title] : items) {
    array.push_back(PlistValue::Dictionary{{"icon", icon}, {"title", title}});
  }
  return array;
}

// System emoji of the People group for the scenes, so that they do not depend on the shipped
// list.
constexpr std::pair<const char*, const char*> kPeople[] = {
    {"😀", "笑脸"},    {"😁", "嘻嘻"},    {"😂", "笑哭"},      {"🤣", "打滚"},   {"😃", "开心"},
    {"😄", "大笑"},    {"😅", "汗"},      {"😆", "眯眼笑"},    {"😉", "眨眼"},      {"😊", "微笑"},
    {"😋", "好吃"},    {"😎", "墨镜"},    {"😍", "花痴"},      {"😘", "飞吻"},      {"🙂", "呵呵"},
    {"🤗", "抱抱"}, {"🤔", "思考"}, {"😐", "无语"},      {"😑", "面无表情"},  {"😶", "沉默"},
    {"🙄", "白眼"}, {"😏", "得意"},    {"😣", "纠结"},      {"😥", "失望"},      {"😮", "惊讶"},
    {"😪", "困"},      {"😫", "累"},      {"😴", "睡觉"},      {"😌", "安心"},      {"😛", "吐舌"},
    {"😜", "调皮"},    {"😝", "鬼脸"},    {"😒", "不屑"},      {"😓", "冷汗"},      {"😔", "沮丧"},
    {"😕", "困惑"},    {"🙃", "倒脸"}, {"😲", "震惊"},      {"🙁", "不高兴"}, {"😖", "难受"},
    {"😞", "失落"},    {"😟", "担心"},    {"😤", "生气"},      {"😢", "流泪"},      {"😭", "大哭"},
    {"😦", "皱眉"},    {"😧", "苦恼"},    {"😨", "害怕"},      {"😩", "疲惫"},      {"😬", "尴尬"},
    {"😰", "焦虑"},    {"😱", "惊恐"},    {"😳", "脸红"},      {"😵", "晕"},        {"😡", "愤怒"},
    {"😠", "恼火"},    {"😷", "口罩"},    {"🤒", "发烧"},   {"🤕", "受伤"},   {"😇", "天使"},
    {"🤠", "牛仔"}, {"🤡", "小丑"}, {"🤥", "说谎"},   {"🤓", "书呆子"}, {"😈", "坏笑"},
    {"👻", "幽灵"},    {"👽", "外星人"},  {"🤖", "机器人"}, {"😺", "猫笑"},      {"😸", "猫嘻嘻"},
    {"😹", "猫笑哭"},  {"😻", "猫花痴"}};
constexpr size_t kPeopleCount = sizeof kPeople / sizeof kPeople[0];

// The scenes' list with `people` emoji in the People group.
void writeEmojiList(size_t people) {
  PlistValue::Array peopleItems;
  for (size_t i = 0; i < std::min(people, kPeopleCount); ++i)
    peopleItems.push_back(
        PlistValue::Dictionary{{"icon", kPeople[i].first}, {"title", kPeople[i].second}});
  PlistValue::Dictionary list = {
      {"History", emojiItems({{"😂", "笑哭"}, {"👍", "赞"}})},
      {"People", std::move(peopleItems)},
      {"Nature", emojiItems({{"🌸", "樱花"}, {"🌹", "玫瑰"}, {"🐶", "狗"}, {"🐱", "猫"}})},
      {"Objects", emojiItems({{"🎁", "礼物"}, {"🎈", "气球"}, {"🔔", "铃"}})},
      {"Places", emojiItems({{"🚗", "汽车"}, {"🏠", "房子"}})},
      {"Symbols", emojiItems({{"❤️", "红心"}, {"✨", "闪亮"}})},
  };
  PropertyList::writeFile(FileManager::documentsDirectory() / "Emoji_New.plist", list);
}

std::shared_ptr<KLEmojiView> makeHost(double width, double height) {
  auto host = KLEmojiView::emojiView();
  host->setFrame(Rect{0, 0, width, height},
                 isLandscape(Environment::orientation()) && !Device::current().isPad());
  host->layoutIfNeeded();
  return host;
}

// As many People emoji as fill the rows the page shows whole on this device and orientation:
// a page mostly blank reads as a list that failed to load, one that cuts its last row's
// captions reads as cut text.
size_t peopleThatFill(double width, double height) {
  writeEmojiList(kPeopleCount);
  auto host = makeHost(width, height);
  auto* page = dynamic_cast<KLEmojiHomeView*>(host->emojiHomeView().get());
  if (page == nullptr) return 15;
  CollectionView& grid = page->collectionView();
  grid.layoutIfNeeded();
  size_t whole = 0;
  for (const auto& cell : grid.visibleCells()) {
    if (cell->frame().maxY() <= grid.bounds().maxY()) ++whole;
  }
  return std::max<size_t>(whole, 1);
}

// The host on a grey ground as wide as the screen and as high as the keyboard.
ScenePicture hostScene(bool fullAccess, const std::function<void(KLEmojiView&)>& then = {}) {
  Environment::setFullAccess(fullAccess);
  const double width = keyboardWidth();
  const double height = keyboardHeight();
  writeEmojiList(peopleThatFill(width, height));
  auto root = std::make_shared<View>(Rect{0, 0, width, height});
  root->setBackgroundColor(Color::rgb255(210, 213, 219));
  auto host = makeHost(width, height);
  // The ground stands for the key panel, which gives the host its size when the device turns.
  host->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  root->addSubview(host);
  root->layoutIfNeeded();
  if (then) then(*host);
  return {root, nullptr};
}

std::shared_ptr<View> cardScene(bool landscape) {
  const double width = keyboardWidth();
  auto root = std::make_shared<View>(Rect{0, 0, width, keyboardHeight()});
  auto card = KLPromotionView::instancePromotionView();
  if (landscape) card->setIsIphoneLandScape(true);
  root->addSubview(card);
  card->setFrame(root->bounds());
  // The ground stands for the key panel, which gives the card its size when the device turns.
  card->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  return root;
}

void registerOwnScenes(SceneRegistry& registry) {
  using Turned = SceneOrientations;
  registry.add(Scene{"expressions/emoji-tab", "Expression host on the system emoji tab (People)",
                     [] { return hostScene(true); }}
                   .onlyOn(phoneDevices())
                   .onlyIn(Turned::Portrait));
  registry.add(Scene{"expressions/emoji-tab-landscape", "The emoji tab on a phone in landscape",
                     [] { return hostScene(true); }, "iphone6", true}
                   .onlyOn(phoneDevices())
                   .onlyIn(Turned::Landscape));
  registry.add(Scene{"expressions/emoji-tab-tablet", "The emoji tab on a tablet",
                     [] { return hostScene(true); }, "ipad"}
                   .onlyOn(tabletDevices()));
  registry.add({"expressions/emoji-history", "The emoji tab with the History group chosen", [] {
                  return hostScene(true, [](KLEmojiView& host) {
                    auto* page = dynamic_cast<KLEmojiHomeView*>(host.emojiHomeView().get());
                    auto* history = page ? page->leftNaviView().viewWithTag(1) : nullptr;
                    if (history) page->btnEmojiGroupClicked(static_cast<Button&>(*history));
                  });
                }});
  registry.add({"expressions/full-access-hint",
                "The emoji tab without full access: the hint lies over the page",
                [] { return hostScene(false); }});
  registry.add({"expressions/toast", "A toast over the emoji tab", [] {
                  return hostScene(true, [](KLEmojiView& host) {
                    auto toast = KLMessageView::messageView();
                    auto page = host.emojiHomeView();
                    if (!page) return;
                    page->addSubview(toast);
                    toast->showMessage("保存图片成功", page->bounds());
                  });
                }});
  registry.add(Scene{
      "expressions/promotion-card", "The promotion card in portrait", [] {
        return ScenePicture{cardScene(false), nullptr};
      }}.onlyIn(Turned::Portrait));
  // Turned, a phone's card takes its landscape spacing; a tablet's keeps its own.
  registry.add(Scene{"expressions/promotion-card-landscape",
                     "The promotion card in landscape (a phone's own spacing)",
                     [] {
                       return ScenePicture{cardScene(!Device::current().isPad()), nullptr};
                     },
                     "iphone6", true}
                   .onlyIn(Turned::Landscape));
  registry.add({"expressions/share-page", "The containing application's share page", [] {
                  auto page = std::make_shared<KLShareViewController>();
                  auto navigation =
                      std::make_shared<NavigationController>(std::make_shared<ViewController>());
                  navigation->view().setFrame(Screen::main().bounds());
                  navigation->pushViewController(page, false);
                  navigation->view().layoutIfNeeded();
                  return ScenePicture{navigation->viewPtr(), navigation};
                }});
}

// ---- (other expression scenes below) ----------------------------------------------------

// The host on a tab, over a key panel's area of the device in its orientation, with the seed
// lists in the documents folder and recent characters for the emoji-word page.
ScenePicture hostOnTab(int tab) {
  // With full access, so that the hint leaves the page in sight.
  Environment::setFullAccess(true);
  KLEmojiView::copyPlistToDocuments(FileManager::documentsDirectory());
  PlistValue::Array recent;
  for (const char* c : {"爱", "中", "字", "好", "美"}) recent.emplace_back(c);
  SettingsStore::standard()->setArray(recent, KLSettings::kRecentCharacters);
  const bool landscape = isLandscape(Environment::orientation());
  const bool pad = Device::current().isPad();
  auto host = KLEmojiView::emojiView();
  host->setFrame(Rect{0, 0, keyboardWidth(), keyboardHeight()}, landscape && !pad);
  Button* tabs[] = {&host->btnEmoji(), &host->btnEmojiImage(), &host->btnEmojiString(),
                    &host->btnEmojiWord()};
  host->btnMenuClicked(*tabs[tab - 1]);
  host->layoutIfNeeded();
  return {host, nullptr};
}

void addTabScenes(SceneRegistry& registry, const std::string& what, int tab,
                  const std::string& description) {
  registry.add(Scene{"expressions/" + what, description + " (portrait)",
                     [tab] { return hostOnTab(tab); }, "iphone6", false}
                   .onlyOn(phoneDevices())
                   .onlyIn(SceneOrientations::Portrait));
  registry.add(Scene{"expressions/" + what + "-landscape", description + " (landscape)",
                     [tab] { return hostOnTab(tab); }, "iphone6", true}
                   .onlyOn(phoneDevices())
                   .onlyIn(SceneOrientations::Landscape));
  registry.add(Scene{"expressions/" + what + "-tablet", description + " (tablet)",
                     [tab] { return hostOnTab(tab); }, "ipad", false}
                   .onlyOn(tabletDevices()));
}

void registerPageScenes(SceneRegistry& registry) {
  addTabScenes(registry, "text-pictures", 2,
               "Text-picture tab: six groups, a waterfall of pictures, locked ones covered");
  addTabScenes(registry, "emoji-strings", 3,
               "Emoji-string tab: justified tiles with captions, locked ones covered");
  addTabScenes(registry, "emoji-words", 4,
               "Emoji-word tab: 爱 drawn in clover on snow, recent characters, locked choices");
}

}  // namespace

void registerExpressionScenes(platform::SceneRegistry& registry) {
  registerOwnScenes(registry);
  registerPageScenes(registry);
}

}  // namespace pavona::scenes
