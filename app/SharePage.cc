// The share page belongs to the expressions layer; until that layer offers it, the row opens
// an empty page with the share page's title.
#include "app/AppPage.h"
#include "app/KLSettingTableViewController.h"

#if __has_include("keyboard/expressions/KLShareViewController.h")
#include "keyboard/expressions/KLShareViewController.h"
#define PAVONA_HAVE_SHARE_PAGE 1
#endif

namespace pavona {

std::shared_ptr<platform::ViewController> KLSettingTableViewController::makeSharePage() {
#ifdef PAVONA_HAVE_SHARE_PAGE
  return std::make_shared<KLShareViewController>();
#else
  auto page = std::make_shared<AppPage>();
  page->setTitle("分享青岚输入法");
  return page;
#endif
}

}  // namespace pavona
