/*
 * Implements the expression host. It styles its bar, tabs and keys, creates each page through the
 * page registry the first time its tab is chosen, and forwards inserts, deletes and share requests
 * to its own delegate. The full-access alert is hidden when access is granted or when the user
 * closed it fewer than the quiet days ago. updateEmojiPlist seeds missing or damaged list files
 * from the bundle on a background queue. Then, only with full access, it runs the registered
 * update of each page whose list was free to begin.
 */
#include "keyboard/expressions/KLEmojiView.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLEmojiListCheck.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "keyboard/ui/KLConfig.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/NSDate+Additions.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace pavona::platform;

namespace {

constexpr const char* kAccessViewAlertDate = "AccessViewAlertDate";

}  // namespace

std::shared_ptr<KLEmojiView> KLEmojiView::emojiView() {
  auto host = std::make_shared<KLEmojiView>(Rect{0, 0, 320, 216});
  // awakeFromNib runs before the first layout, so the delete button exists and the alert is
  // already shown or hidden when the host is placed.
  host->awakeFromNib();
  host->setNeedsLayout();
  host->layoutIfNeeded();
  return host;
}

void KLEmojiView::awakeFromNib() {
  menuBarBg_->setImage(UIImageAdditions::resizableImage("emoji_menubar_bg"));
  auto back = UIImageAdditions::resizableImage("emoji_back");
  btnBack_->setBackgroundImage(back, ControlStateNormal);
  btnBack_->setBackgroundImage(back, ControlStateHighlighted);

  deleteButton_ = std::make_shared<KLDeleteButton>();
  deleteButton_->setBackgroundImage(Image::named("emoji_delete_up"), ControlStateNormal);
  auto down = Image::named("emoji_delete_down");
  deleteButton_->setBackgroundImage(down, ControlStateHighlighted);
  deleteButton_->setBackgroundImage(down, ControlStateSelected);
  deleteButton_->setDelegate(static_cast<KLDeleteButtonDelegate*>(this));
  deleteView_->addSubview(deleteButton_);
  UIViewAdditions::setSubViewToFill(*deleteView_, deleteButton_);
  deleteButton_->setFrame(deleteView_->bounds());

  // No code of the keyboard may have set a return-key title yet.
  btnSend_->setTitle(KLConfig::sharedInstans().okButtonTitle().value_or("发送"));

  resetMenuButtons();
  resetAlertview();
}

void KLEmojiView::resetMenuButtons() {
  auto up = UIImageAdditions::resizableImage("emoji_title_up");
  auto down = UIImageAdditions::resizableImage("emoji_title_down");
  for (const auto& tab : tabs_) {
    tab->setBackgroundImage(up, ControlStateNormal);
    tab->setBackgroundImage(down, ControlStateHighlighted);
    tab->setBackgroundImage(down, ControlStateSelected);
  }
}

void KLEmojiView::resetAlertview() {
  alertViewBg_->setImage(UIImageAdditions::resizableImage("emoji_nonet_bg"));
  if (KLResourceManager::isOpenAccessGranted()) {
    alertView_->setHidden(true);
    setNeedsLayout();
    return;
  }
  auto closed = SettingsStore::standard()->dateForKey(kAccessViewAlertDate);
  // The alert shows when no close date is stored or the stored one is at least kAlertQuietDays
  // old; a close 3 days ago keeps it hidden only while kAlertQuietDays is above 3.
  alertView_->setHidden(closed && NSDateAdditions::daysToNow(*closed) < kAlertQuietDays);
  setNeedsLayout();
}

void KLEmojiView::btnCloseClicked() {
  alertView_->setHidden(true);
  setNeedsLayout();
  auto store = SettingsStore::standard();
  // Storing the close time starts the quiet period that resetAlertview checks.
  store->setDate(Clock::now(), kAccessViewAlertDate);
  store->synchronize();
}

// ---- Placing ---------------------------------------------------------------------------

void KLEmojiView::setFrame(const Rect& frame, bool isIphoneLandScape) {
  View::setFrame(frame);
  isIphoneLandScape_ = isIphoneLandScape;
  // Each placement reselects the first tab, so the first page is shown after setFrame.
  btnMenuClicked(*tabs_[0]);
}

void KLEmojiView::setWidth(double /*width*/, double height) {
  Rect f = frame();
  View::setFrame({f.x(), f.y(), f.width(), height});
  // Only the page at index 1 is told the width, and only if it already exists; showEmojiSubview
  // does not pass the width to a page made later.
  if (pages_[1]) pages_[1]->setRealWidth(frame().width());
}

void KLEmojiView::setIsLandScape(bool landscape) {
  // Likewise, only an existing page at index 3 hears of the orientation.
  if (pages_[3]) pages_[3]->setLandscape(landscape);
}

void KLEmojiView::traitCollectionDidChange() {
  isIphoneLandScape_ = KLDeviceUtil::isLandScape() && !KLDeviceUtil::tabletIdiom();
  setIsLandScape(isIphoneLandScape_);
}

// ---- Tabs ------------------------------------------------------------------------------

void KLEmojiView::btnMenuClicked(Button& tab) {
  // Tabs are deselected by tag through the menu bar, so exactly the tapped tab ends up selected.
  for (int tag = kTabEmoji; tag <= kTabEmojiWord; ++tag) {
    if (auto* button = dynamic_cast<Button*>(menuBar_->viewWithTag(tag))) {
      button->setSelected(false);
    }
  }
  tab.setSelected(true);
  const int tag = tab.tag();
  // Tags are 1-based and index pages_ at tag − 1; any tag outside the emoji-to-string range shows
  // the word page.
  showEmojiSubview(tag >= kTabEmoji && tag <= kTabEmojiString ? tag : kTabEmojiWord);
  // The delete and send keys float above every page but the word page, which stays above them; the
  // alert stays on top in every case.
  if (tag != kTabEmojiWord) {
    bringSubviewToFront(deleteView_.get());
    bringSubviewToFront(btnSend_.get());
  }
  bringSubviewToFront(alertView_.get());
}

void KLEmojiView::showEmojiSubview(int tag) {
  auto& page = pages_[tag - 1];
  if (page == nullptr) {
    // Each page is made once and cached in pages_. If its class is not registered, nothing is
    // shown and the next tap tries again.
    page = KLEmojiPageRegistry::makePage(kPageClassNames[tag - 1], bounds());
    if (page == nullptr) return;
    page->setDelegate(static_cast<KLEmojiViewDelegate*>(this));
    addSubview(page);
    setConstraint(page, tag - 1);
    // The word page gets the current orientation; the others get the floating keys' width so that
    // their grids keep out of that strip.
    if (tag == kTabEmojiWord) {
      page->setLandscape(isIphoneLandScape_);
    } else {
      page->setFloatingKeysWidth(kFloatingKeysWidth);
    }
  }
  bringSubviewToFront(page.get());
}

void KLEmojiView::setConstraint(const std::shared_ptr<KLEmojiSubview>& page, int index) {
  page->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto self = shared_from_this();
  using A = LayoutAttribute;
  addConstraint(LayoutConstraint::make(page, A::Left, LayoutRelation::Equal, self, A::Left, 1, 0));
  // Only the top constraints are kept, in pageTops_ by page index.
  pageTops_[index] =
      LayoutConstraint::make(page, A::Top, LayoutRelation::Equal, menuBar_, A::Bottom, 1, 0);
  addConstraint(pageTops_[index]);
  addConstraint(
      LayoutConstraint::make(page, A::Right, LayoutRelation::Equal, self, A::Right, 1, 0));
  addConstraint(
      LayoutConstraint::make(page, A::Bottom, LayoutRelation::Equal, self, A::Bottom, 1, 0));
  // The frame below the menu bar is set directly too, since the layout kit records constraints
  // without solving them.
  page->setFrame({0, kMenuBarHeight, bounds().width(), bounds().height() - kMenuBarHeight});
  setNeedsLayout();
}

// ---- Keys ------------------------------------------------------------------------------

void KLEmojiView::btnBackClicked() {
  // Removing the host may drop the last reference to it while this action runs.
  auto self = shared_from_this();
  // The system emoji page stores its history only if it was ever opened.
  if (pages_[0]) pages_[0]->saveHistoryEmoji();
  removeFromSuperview();
}

void KLEmojiView::btnSendClicked() {
  if (auto d = delegate()) d->insertEmoji("\n");
}

void KLEmojiView::btnDeleteClicked() {
  if (auto d = delegate()) d->deleteEmoji();
}

void KLEmojiView::deleteButtonClicked() {
  if (auto d = delegate()) d->deleteEmoji();
}

void KLEmojiView::insertEmoji(const std::string& text) {
  if (auto d = delegate()) d->insertEmoji(text);
}

void KLEmojiView::goApptoShareWithDic(const PlistValue& /*item*/,
                                      const std::optional<std::string>& fileName) {
  // With full access, the share request goes into the app group settings: the file name, or its
  // removal when none is given, plus the shared tag. Either way, the delegate gets an empty item
  // and no file name, whatever was passed in.
  if (KLResourceManager::isOpenAccessGranted()) {
    auto group = SettingsStore::appGroup();
    if (fileName) {
      group->setString(*fileName, KLSettings::kSharedFilename);
    } else {
      group->removeObjectForKey(KLSettings::kSharedFilename);
    }
    group->setBool(true, KLSettings::kSharedTag);
    group->synchronize();
  }
  if (auto d = delegate()) d->goApptoShareWithDic(PlistValue(), std::nullopt);
}

// ---- List files ------------------------------------------------------------------------

// Whether a list may be seeded at `target`: nothing there (or, once kept aside, nothing any
// more). A list that does not read would leave its page empty for good: it is kept aside (it
// may hold unlocked items and history) and seeded anew; so is whatever else stands in its
// place. One that may not be read is left as it is, and said once.
bool KLEmojiView::listUsable(const std::filesystem::path& target) {
  const platform::FileKind kind = FileManager::kindOf(target);
  // A missing file is the usual case for seeding.
  if (kind == platform::FileKind::Missing) return true;
  const auto identity = FileManager::identityOf(target);
  std::string why;
  if (kind == platform::FileKind::File) {
    // A list that reads (known by its file's identity, so read once per change) stays.
    if (KLEmojiListCheck::reads(target)) return false;
    const auto bytes = FileManager::contentsAtPath(target);
    if (bytes && platform::PropertyList::parse(*bytes)) return false;
    if (!bytes) {
      static std::mutex saidMutex;
      static std::map<std::string, std::optional<platform::FileIdentity>> said;
      std::lock_guard lock(saidMutex);
      // Keyed by path and file identity, so the warning is logged once per file and again only
      // when the file changes.
      auto [it, added] = said.try_emplace(target.string(), identity);
      if (added || it->second != identity) {
        it->second = identity;
        Log::warning("expressions", target.string() +
                                        " cannot be read: its page stays empty; the file is left "
                                        "as it is");
      }
      // A file that cannot be read is not seeded over, so whatever it holds is kept.
      return false;
    }
    why = " is damaged";
  } else {
    why = " is " + std::string(FileManager::describe(kind));
  }
  // A damaged list, or anything else that is not a file, is moved aside by identity. If that fails
  // or the identity is unknown, nothing is seeded in its place.
  const auto aside = identity ? KLResourceManager::setAside(target, *identity) : std::nullopt;
  if (!aside) return false;
  Log::warning("expressions", target.filename().string() + why + ": kept aside as " +
                                  aside->filename().string() + " and seeded anew");
  return true;
}

void KLEmojiView::copyPlistToDocuments(const std::filesystem::path& documents) {
  for (std::string_view name : kListResources) {
    // Each resource name maps to name.plist both in the documents folder and in the main bundle.
    const auto target = documents / (std::string(name) + ".plist");
    if (!listUsable(target)) continue;
    auto source = Bundle::main()->pathForResource(name, "plist");
    if (!source) {
      Log::warning("expressions", "no bundled " + std::string(name) + ".plist");
      continue;
    }
    // Copied under a temporary name and renamed, so a page never reads half a list; only where
    // nothing stands yet, so a list another keyboard seeded meanwhile keeps what it has stored.
    KLResourceManager::seedFile(*source, target);
  }
}

void KLEmojiView::updateEmojiPlist(Owner owner, const platform::WorkGroup& work) {
  // Each list is taken now, for this home and owner; one whose update is on is skipped.
  std::vector<std::pair<std::string, KLEmojiUpdateJob>> jobs;
  // Only pages 1 to 3 take a job; the system emoji page at index 0 has no list update here.
  for (std::string_view page : {kPageClassNames[1], kPageClassNames[2], kPageClassNames[3]}) {
    if (auto job = KLEmojiUpdateJob::begin(std::string(page), owner, work)) {
      jobs.emplace_back(std::string(page), std::move(*job));
    }
  }
  // The seeding job holds no list, so seeding is never skipped because an update is on, but it
  // still stops when the owner dies, the work stops or the home changes.
  const KLEmojiUpdateJob seeding = KLEmojiUpdateJob::inCurrentHome(work);
  work.async(*DispatchQueue::global(), [jobs = std::move(jobs), seeding, owner, work] {
    // Checked once before seeding, because the documents path was captured for the old home and
    // files would otherwise land there.
    if (!owner.alive() || !seeding.wanted()) return;
    copyPlistToDocuments(seeding.documents());
    // Seeding happens regardless of access, but server updates need full access; without it the
    // jobs are dropped when this task ends, which frees their lists.
    if (!KLResourceManager::isOpenAccessGranted()) return;
    for (const auto& [page, job] : jobs) {
      // Each update gets its own task and its own copy of the job, so its list stays held until
      // that task finishes, even after this outer task returns.
      work.async(*DispatchQueue::global(),
                 [name = page, job = job] { KLEmojiPageRegistry::updatePlist(name, job); });
    }
  });
}

}  // namespace pavona
