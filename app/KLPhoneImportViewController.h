#pragma once

#include "app/AppPage.h"

namespace pavona {

/// How to let the keyboard import the contacts as words: the import itself happens in the
/// keyboard, called up in this page's text view; the page only re-arms the keyboard's offer or
/// says that the import is done.
class KLPhoneImportViewController : public AppPage {
 public:
  /// The page scrolls, so that on a turned phone the last instructions and the text view
  /// below the fixed places of the labels can still be reached.
  void loadView() override;
  void viewDidLoad() override;

 private:
  /// Content as tall as what the page shows.
  void fitContent();
};

}  // namespace pavona
