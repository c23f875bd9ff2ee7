// The settings row opens the expressions layer's share page.
#include "app/KLSettingTableViewController.h"
#include "keyboard/expressions/KLShareViewController.h"

namespace pavona {

std::shared_ptr<platform::ViewController> KLSettingTableViewController::makeSharePage() {
  return std::make_shared<KLShareViewController>();
}

}  // namespace pavona
