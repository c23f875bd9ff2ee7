/*
 * Runs the home table. cellForRow labels each row from rowLabel and gives the key-sound row a
 * switch; didSelectRow pushes whatever pageForRow makes for the tapped row. viewWillAppear opens
 * the share page when the app group holds the keyboard's unlock request, and viewWillDisappear
 * clears that flag one main-loop turn later. The key-sound value in the app group is 0 until first
 * set, then 1 for on or 2 for off. Only the change away from 0 shows an alert, and its answer
 * pushes the guide at its last screen.
 */
#include "app/KLSettingTableViewController.h"

#include "app/AppInfo.h"
#include "app/KLAbountViewController.h"
#include "app/KLContractViewController.h"
#include "app/KLFeedbackViewController.h"
#include "app/KLGuideViewController.h"
#include "app/KLMiaomiaomiaoViewController.h"
#include "app/KLPhoneImportViewController.h"
#include "app/KLUserExperienceController.h"
#include "keyboard/data/KLNineKeyAtomicSearch.h"
#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace platform;

namespace {

constexpr const char* kTitle = "青岚输入法";

}  // namespace

std::string KLSettingTableViewController::rowLabel(IndexPath ip) {
  static const char* const labels[3][5] = {
      {"怎样启动青岚输入法", "按键声音"},
      {"通讯录词库", "分享青岚输入法"},
      {"用户体验计划", "服务协议", "意见反馈", "关于", "喵喵喵"},
  };
  // These bounds match the array's 3 by 5 shape, so the lookup below never reads outside it.
  // Section 1 row 3 is in range but not listed: its entry is null and becomes "".
  if (ip.section < 0 || ip.section > 2 || ip.row() < 0 || ip.row() > 4) return {};
  const char* label = labels[ip.section][ip.row()];
  return label ? label : "";
}

std::shared_ptr<ViewController> KLSettingTableViewController::pageForRow(IndexPath ip) {
  // Section and row fold into one key, section times ten plus row. For example, section 2 row 3
  // gives 23, the about page. Section 0 row 1, the switch row, falls to default and opens nothing.
  switch (ip.section * 10 + ip.row()) {
    case 0:
      return std::make_shared<KLGuideViewController>();
    case 10:
      return std::make_shared<KLPhoneImportViewController>();
    case 11:
      return makeSharePage();
    case 20:
      return std::make_shared<KLUserExperienceController>();
    case 21:
      return std::make_shared<KLContractViewController>();
    case 22:
      return std::make_shared<KLFeedbackViewController>();
    case 23:
      return std::make_shared<KLAbountViewController>();
    case 24:
      return std::make_shared<KLMiaomiaomiaoViewController>();
    default:
      return nullptr;
  }
}

void KLSettingTableViewController::viewDidLoad() {
  TablePage::viewDidLoad();
  setTitle(kTitle);
  tintNavigationBar();
}

void KLSettingTableViewController::viewWillAppear(bool animated) {
  TablePage::viewWillAppear(animated);
  setTitle(kTitle);
  Log::debug("app", "view will appear View");
  // The keyboard asks for an unlock by leaving both values; any file name counts, "" too.
  auto group = SettingsStore::appGroup();
  if (group->boolForKey(AppInfo::kSharedTag) && group->stringForKey(AppInfo::kSharedFilename)) {
    if (auto* nav = navigationController()) nav->pushViewController(makeSharePage(), animated);
  }
}

void KLSettingTableViewController::viewWillDisappear(bool animated) {
  TablePage::viewWillDisappear(animated);
  // The title is swapped while another page covers the table; viewWillAppear and viewDidLoad set
  // it back to kTitle.
  setTitle("返回");
  // Cleared once the main loop turns, when the page that covers the table is on screen: the
  // keyboard's URL reruns the launch in this same turn, and its new table must still find
  // the request that the first table answered. Left unsynchronised on purpose: the next
  // write or the background entry saves it.
  RunLoop::main()->post([] { SettingsStore::appGroup()->setBool(false, AppInfo::kSharedTag); });
}

// Sections 0 and 1 have two rows each; every other section has four.
int KLSettingTableViewController::numberOfRows(TableView&, int section) {
  return section == 0 || section == 1 ? 2 : 4;
}

std::shared_ptr<TableViewCell> KLSettingTableViewController::cellForRow(TableView&, IndexPath ip) {
  auto cell = dequeueCell(kCellIdentifier);
  // A reused cell may have carried the switch: every row sets its own accessory.
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->textLabel().setText(rowLabel(ip));
  // Only section 0 row 1 gets the switch. Its state is read from the app group each time the cell
  // is made: 1 shows on, while 0 and 2 both show off.
  if (ip.section == 0 && ip.row() == 1) {
    cell->setAccessoryType(TableViewCellAccessory::None);
    auto sw = std::make_shared<Switch>();
    // The switch itself comes back as the sender, which is why the cast to Switch holds.
    sw->addTarget(this, ControlEventValueChanged, [this](Control& sender, const Event*) {
      updateSwitchAtIndexPath(static_cast<Switch&>(sender));
    });
    sw->setOn(SettingsStore::appGroup()->integerForKey(AppInfo::kButtonSound) == 1);
    cell->setAccessoryView(sw);
  }
  return cell;
}

void KLSettingTableViewController::didSelectRow(TableView& table, IndexPath ip) {
  // Rows with no page, such as the switch row, still get deselected below.
  if (auto page = pageForRow(ip)) {
    if (auto* nav = navigationController()) nav->pushViewController(page, true);
  }
  table.deselectRow(ip, true);
}

void KLSettingTableViewController::updateSwitchAtIndexPath(Switch& sender) {
  auto group = SettingsStore::appGroup();
  // The value read before the write decides whether the alert shows. Only the first change, from
  // the unset 0, shows it; later toggles between 1 and 2 stay silent.
  auto previous = group->integerForKey(AppInfo::kButtonSound);
  group->setInteger(sender.isOn() ? 1 : 2, AppInfo::kButtonSound);
  group->synchronize();
  if (previous != 0) return;
  // The alert's callback holds the page weakly, so a page that is gone before the answer ignores
  // it instead of being kept alive by the alert.
  auto self = std::static_pointer_cast<KLSettingTableViewController>(shared_from_this());
  std::weak_ptr<KLSettingTableViewController> weak = self;
  auto alert =
      std::make_shared<Alert>("开启按键音需要在系统设置里打开“允许完全访问”，请查看开启教程", "",
                              std::vector<std::string>{"确定"}, [weak](int index) {
                                if (auto page = weak.lock())
                                  page->alertViewClickedButtonAtIndex(index);
                              });
  alert->show();
}

void KLSettingTableViewController::alertViewClickedButtonAtIndex(int) {
  auto guide = std::make_shared<KLGuideViewController>();
  // This is set before the push because the guide makes its layout once, when its view loads.
  guide->setScrollToLast(true);
  if (auto* nav = navigationController()) nav->pushViewController(guide, true);
}

void KLSettingTableViewController::testCase() {
  const std::string digits = "64426";
  KLPinyinList spellings = KLNineKeyPinyinSearch::defautSearch().searchPinyin(digits);
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  search->resetSearch();
  // Up to 30 spellings, stopping once 20 with a frequency have been taken; best last in the
  // lists, as the search expects them.
  std::vector<std::string> pinyins;
  std::vector<int64_t> weights;
  int frequent = 0;
  // p counts every index, null spellings included, so at most indices 0 to 29 are looked at.
  for (size_t p = 0; p < spellings.size() && p <= 29 && frequent < 20; ++p) {
    if (!spellings[p]) continue;
    if (spellings[p]->frequencyValue() > 0) ++frequent;
    // Inserting at the front reverses the order, so spelling 0 ends up last. Weights are only ±1:
    // a negative frequency gives -1, and anything else, zero included, gives 1.
    pinyins.insert(pinyins.begin(), spellings[p]->pinyin());
    weights.insert(weights.begin(), spellings[p]->frequencyValue() < 0 ? -1 : 1);
  }
  auto result = search->searchMultipleObjectPinyin(pinyins, weights);
  result = KLUserDictOperate::insertUserDictionaryWordToKLWord(result, digits, std::nullopt);
  std::string words;
  if (result) {
    // Each candidate adds a space and then its text, or nothing when it has none, so the log reads
    // " w1 w2".
    for (const auto& item : *result) words += " " + candidateText(item).value_or("");
  }
  Log::debug("app", "search result:" + words);
}

}  // namespace pavona
