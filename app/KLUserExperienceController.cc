/*
 * Keeps the app group's plan value in step with one switch row. 0 means out of the plan and 1
 * means joined; turning the switch off writes 0. viewWillAppear shows the consent alert whenever
 * the value is 0, so the alert comes back at the next appearance after leaving. The alert's second
 * button writes 1 and turns on the latest switch.
 */
#include "app/KLUserExperienceController.h"

#include "app/AppInfo.h"
#include "platform/Alert.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace platform;

void KLUserExperienceController::viewDidLoad() {
  TablePage::viewDidLoad();
  tintNavigationBar();
  setTitle("用户体验计划");
}

void KLUserExperienceController::viewWillAppear(bool animated) {
  TablePage::viewWillAppear(animated);
  setTitle("用户体验计划");
  if (SettingsStore::appGroup()->integerForKey(AppInfo::kUserExperience) == 0) showConsentAlert();
}

void KLUserExperienceController::viewWillDisappear(bool animated) {
  TablePage::viewWillDisappear(animated);
  setTitle("返回");
}

std::shared_ptr<TableViewCell> KLUserExperienceController::cellForRow(TableView&, IndexPath) {
  auto cell = dequeueCell("SettingCell");
  cell->setAccessoryType(TableViewCellAccessory::None);
  cell->textLabel().setText("参与用户体验计划");
  // A new switch is made each time the row is built. switchview_ keeps only the last one, which is
  // the one the alert turns on.
  switchview_ = std::make_shared<Switch>();
  switchview_->addTarget(this, ControlEventValueChanged, [this](Control& sender, const Event*) {
    updateSwitchAtIndexPath(static_cast<Switch&>(sender));
  });
  switchview_->setOn(SettingsStore::appGroup()->integerForKey(AppInfo::kUserExperience) == 1);
  cell->setAccessoryView(switchview_);
  return cell;
}

void KLUserExperienceController::updateSwitchAtIndexPath(Switch& sender) {
  auto group = SettingsStore::appGroup();
  // Leaving the plan is the person's choice: it is not questioned with the alert to join.
  group->setInteger(sender.isOn() ? 1 : 0, AppInfo::kUserExperience);
  group->synchronize();
}

void KLUserExperienceController::alertViewClickedButtonAtIndex(int index) {
  // Index 0 is 取消 and leaves the value untouched; only 确定, at index 1, joins.
  if (index != 1) return;
  // switchview_ stays null until the row has been made once.
  if (switchview_) switchview_->setOn(true);
  auto group = SettingsStore::appGroup();
  group->setInteger(1, AppInfo::kUserExperience);
  group->synchronize();
}

void KLUserExperienceController::showConsentAlert() {
  // Captured weakly, so an alert answered after the page is gone does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto alert = std::make_shared<Alert>(
      "参与用户体验计划",
      "参与用户体验，将帮助我们调整、优化功能，给您更佳的使用体验。如果您选择参与用户体验计划，即表"
      "示您授权我们收集您使用青岚输入法的过程中的习惯数据。这些数据完全匿名，最多保存三个月，并且我"
      "们保证这些信息只用于帮助改进青岚输入法，不会给予任何第三方。",
      std::vector<std::string>{"取消", "确定"}, [weak](int index) {
        if (auto self = std::static_pointer_cast<KLUserExperienceController>(weak.lock()))
          self->alertViewClickedButtonAtIndex(index);
      });
  alert->show();
}

}  // namespace pavona
