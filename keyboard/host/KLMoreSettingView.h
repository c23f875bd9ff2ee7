#pragma once

#include <memory>

#include "keyboard/host/DXAboutView.h"
#include "keyboard/host/DXAgreementView.h"
#include "keyboard/host/RNFeedbackViewController.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

/// Told by the more-settings page. Both operations are optional.
class KLMoreSettingDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLMoreSettingDelegate() = default;
  virtual void moreSettingBack() {}
  virtual void pushFeedBackView() {}
};

/// A small settings page of three rows that open the service agreement, the feedback form
/// and the about page over itself. The keyboard keeps it for completeness: its quick settings
/// open the containing application instead. Main thread only.
class KLMoreSettingView : public platform::View,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
 public:
  explicit KLMoreSettingView(platform::Rect frame);

  /// Lays out the title and the table, and gives each open page the same frame.
  void setFrame(const platform::Rect& frame) override;
  /// Tells the delegate the page is done.
  void closeClicked();

  KLMoreSettingDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLMoreSettingDelegate> d) { delegate_ = std::move(d); }

  int numberOfSections(platform::TableView&) override { return 1; }
  int numberOfRows(platform::TableView& table, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      platform::IndexPath indexPath) override;
  std::optional<std::string> titleForHeader(platform::TableView&, int) override { return ""; }
  std::optional<double> heightForRow(platform::TableView&, platform::IndexPath) override {
    return 50;
  }
  void didSelectRow(platform::TableView& table, platform::IndexPath indexPath) override;

  platform::TableView& settingTableView() { return *settingTableView_; }
  platform::Label& titleLable() { return *titleLable_; }
  /// The page each row opened last, or null.
  DXAgreementView* agreeMent() const { return agreeMent_.get(); }
  RNFeedbackViewController* feedback() const { return feedback_.get(); }
  DXAboutView* aboutview() const { return aboutview_.get(); }

 private:
  platform::TrackedRef<KLMoreSettingDelegate> delegate_;
  std::shared_ptr<platform::TableView> settingTableView_;
  std::shared_ptr<platform::Label> titleLable_;
  std::shared_ptr<RNFeedbackViewController> feedback_;
  std::shared_ptr<DXAgreementView> agreeMent_;
  std::shared_ptr<DXAboutView> aboutview_;
};

}  // namespace pavona
