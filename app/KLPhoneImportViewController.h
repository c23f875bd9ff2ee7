#pragma once

#include "app/AppPage.h"

namespace pavona {

/// How to let the keyboard import the contacts as words: the import itself happens in the
/// keyboard, called up in this page's text view; the page only re-arms the keyboard's offer or
/// says that the import is done.
class KLPhoneImportViewController : public AppPage {
 public:
  void viewDidLoad() override;
};

}  // namespace pavona
