/*
 * Emoji-word page: draws the chosen character as a dot-matrix picture of a foreground and a
 * background emoji, chosen with five word buttons and two blocks of six emoji buttons filled from
 * the list file, and saves it with a watermark to the photo album. instanceWordView builds the
 * views, then awakeFromNib loads the models, lock covers and titles and draws the first word; each
 * later choice updates the current strings and redraws through findHanzi. layoutSubviews places
 * everything from constants of inactive constraint records that setLandscape rewrites. mergeReply
 * and updatePlist lay a server reply, place by place, over the file's top and bottom lists.
 */
#include "keyboard/expressions/KLEmojiWordView.h"

#include <algorithm>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLDotMatrixFont.h"
#include "keyboard/expressions/KLEmojiListFile.h"
#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLHttpService.h"
#include "keyboard/expressions/KLMessageView.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/NSString+Additions.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/GestureRecognizer.h"
#include "platform/Log.h"
#include "platform/PhotoAlbum.h"
#include "platform/PropertyList.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {

using platform::Button;
using platform::Color;
using platform::ControlStateNormal;
using platform::ControlStateSelected;
using platform::Font;
using platform::ImageView;
using platform::Label;
using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;
using platform::PlistValue;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kDefaultForeground = "\U0001F340";    // 🍀
constexpr const char* kDefaultBackground = "\u2744\uFE0F";  // ❄️
constexpr const char* kSaved = "保存图片成功";
constexpr const char* kNoFullAccess = "无法保存图片，请开启完全访问";
constexpr const char* kNotSaved = "保存图片失败";

// Interface names of the outlets, by role and position.
constexpr std::array<std::string_view, KLEmojiWordView::kWordButtons> kWordButtonNames = {
    "firstBtn", "secondBtn", "threeBtn", "fourBtn", "fiveBtn"};
// Outlet names of foregroundButtons_ and, below, backgroundButtons_, by position; outlet() looks
// views up by these.
constexpr std::array<std::string_view, KLEmojiWordView::kEmojiButtons> kForegroundNames = {
    "firstWordBackGroundBtn",  "secondWordBackGroundBtn", "thirdWordBackGroundBtn",
    "fourthWordBackGroundBtn", "fiveWordBackGroundBtn",   "sixWordBackGroundBtn"};
constexpr std::array<std::string_view, KLEmojiWordView::kEmojiButtons> kBackgroundNames = {
    "firstBackGroundBtn", "secondBackGroundBtn", "threeBackGroundBtn",
    "fourBackGroundBtn",  "fiveBackGroundBtn",   "sixBackGroundBtn"};
// Lock covers by index: 0 to 5 lie over the foreground buttons, 6 to 11 over the background
// buttons, matching lockViews_ and the tags kFirstLockTag + index.
constexpr std::array<std::string_view, 2 * KLEmojiWordView::kEmojiButtons> kLockNames = {
    "firstLockImageView",       "secondLockImageView",       "threeLockImageView",
    "fourLockImageView",        "fiveLockImageView",         "sixLockImageView",
    "firstBottomLockImageView", "secondBottomLockImageView", "threeBottomLockImageView",
    "fourBottomLockImageView",  "fiveBottomLockImageView",   "sixBottomLockImageView"};

// Constraint outlets: above and below each of the three rows of a block, then its caption row.
constexpr std::array<std::string_view, 7> kForegroundRows = {
    "firstRowSpace", "firstBottomRowSpace", "secondRowSpace", "secondBottomRowSpace",
    "threeRowSpace", "threeBottomRowSpace", "labelRowHeight"};
constexpr std::array<std::string_view, 7> kBackgroundRows = {
    "backgroundFirstRowSpace",  "backgroundFirstbottomRowSpace",
    "backgroundSecondRowSpace", "backgroundSecondBottomSpace",
    "backgroundThreeRowSpace",  "backgroundThreeBottomSpace",
    "topLabelRowHeight"};
constexpr std::array<std::string_view, KLEmojiWordView::kWordButtons> kWordTops = {
    "firstBtnTopConstraint", "secondBtnTopConstraint", "threeBtnTopConstraint",
    "fourBtnTopConstraint", "fiveBtnTopContraint"};
constexpr std::array<std::string_view, 3> kLabelMargins = {"wordLabelLeftSpace", "wordLabeTopSpace",
                                                           "wordLabelRightSpace"};

// Geometry of our layout (the constants above are the ones the page changes).
constexpr double kMargin = 4;
constexpr double kWordButtonWidth = 36;
constexpr double kWordButtonHeight = 24;
constexpr double kEmojiButtonWidth = 30;
constexpr double kEmojiButtonHeight = 26;
constexpr double kButtonGap = 4;
constexpr double kBlockWidth = 2 * kEmojiButtonWidth + kButtonGap;
constexpr double kSaveHeight = 24;
// The captions over the two blocks: the interface's 8-point row drew them at 8 points, too
// small to read beside the 13-point save key, so a shown row is at least a 12-point line.
constexpr double kCaptionFont = 12;
// A shown caption row is max(constant, 15) high: the portrait constant 8 gives 15, while the
// landscape 0 hides the caption.
constexpr double kCaptionHeight = 15;
// The interface's titles of the word buttons, shown until recent characters replace them.
constexpr std::array<const char*, KLEmojiWordView::kWordButtons> kInitialWords = {"福", "爱", "赞",
                                                                                  "好", "美"};

// Counts only screens exactly 667 or 736 points high as large; every other height gets the smaller
// fonts and insets.
bool largeScreen() {
  double h = platform::Screen::main().bounds().height();
  return h == 667 || h == 736;
}

std::shared_ptr<Button> makeButton(double fontSize) {
  auto b = Button::create();
  b->titleLabel().setFont(Font::systemFont(fontSize));
  b->setTitleColor(KLPalette::kInk);
  return b;
}

}  // namespace

// Built in two steps after make_shared: buildParts needs shared_from_this, which a constructor
// cannot use, and awakeFromNib needs the views. The 320 × 176 frame holds until the registry's
// factory sets the host's frame.
std::shared_ptr<KLEmojiWordView> KLEmojiWordView::instanceWordView() {
  auto view = std::make_shared<KLEmojiWordView>(Rect{0, 0, 320, 176});
  view->buildParts();
  view->awakeFromNib();
  return view;
}

KLEmojiWordView::KLEmojiWordView(Rect frame) : KLEmojiSubview(frame) {}

// What the interface file holds: the views, their look, tags and constraint outlets.
void KLEmojiWordView::buildParts() {
  setBackgroundColor(Color::whiteColor());
  // The part that is snapshotted: it holds the drawing and the watermark, and clips them to its
  // bounds.
  wordLabelBackView_ = std::make_shared<View>();
  wordLabelBackView_->setBackgroundColor(Color::whiteColor());
  wordLabelBackView_->setClipsToBounds(true);
  addSubview(wordLabelBackView_);
  wordLabel_ = std::make_shared<Label>();
  wordLabel_->setNumberOfLines(0);
  wordLabel_->setTextAlignment(platform::TextAlignment::Center);
  wordLabelBackView_->addSubview(wordLabel_);
  // Hidden by awakeFromNib and shown by generatePicture only while it takes the snapshot.
  waterBackImageView_ = std::make_shared<ImageView>(platform::Image::named("emoji_word_watermark"));
  wordLabelBackView_->addSubview(waterBackImageView_);

  for (int k = 0; k < kWordButtons; ++k) {
    auto b = makeButton(17);
    b->setTitle(std::string(kInitialWords[k]));
    b->setTitleColor(KLPalette::kCaption);
    b->addTarget(this, platform::ControlEventTouchUpInside,
                 [this, k](platform::Control&, const platform::Event*) { wordBtnAction(k); });
    wordButtons_[k] = b;
    addSubview(b);
  }
  const char* captions[] = {"前景", "背景"};
  for (int c = 0; c < 2; ++c) {
    captions_[c] = std::make_shared<Label>();
    captions_[c]->setText(captions[c]);
    captions_[c]->setFont(Font::systemFont(kCaptionFont));
    captions_[c]->setTextColor(KLPalette::kCaption);
    captions_[c]->setTextAlignment(platform::TextAlignment::Center);
    addSubview(captions_[c]);
  }
  for (int k = 0; k < kEmojiButtons; ++k) {
    foregroundButtons_[k] = makeButton(18);
    foregroundButtons_[k]->addTarget(
        this, platform::ControlEventTouchUpInside,
        [this, k](platform::Control&, const platform::Event*) { foregroundAction(k); });
    addSubview(foregroundButtons_[k]);
    backgroundButtons_[k] = makeButton(18);
    backgroundButtons_[k]->addTarget(
        this, platform::ControlEventTouchUpInside,
        [this, k](platform::Control&, const platform::Event*) { backgroundAction(k); });
    addSubview(backgroundButtons_[k]);
  }
  // All twelve covers start without image or touches; setLock turns those over locked choices into
  // tap targets and removes those over open ones.
  for (int k = 0; k < 2 * kEmojiButtons; ++k) {
    auto lock = std::make_shared<ImageView>();
    lock->setTag(kFirstLockTag + k);
    lock->setUserInteractionEnabled(false);
    lockViews_[k] = lock;
    addSubview(lock);
  }
  generalBtn_ = makeButton(13);
  generalBtn_->setTitle(std::string("保存"));
  generalBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                         [this](platform::Control&, const platform::Event*) { generatePicture(); });
  addSubview(generalBtn_);

  // Constraint outlets: records whose constants layoutSubviews places the views from, not
  // rules for the layout solver (as rules on this one view, a top of 6 and a top of 5
  // contradict each other).
  auto self = shared_from_this();
  // Needs the page to be owned by a shared_ptr already, as instanceWordView ensures. Each record
  // is a single-item constraint on the page, inactive, stored by name so that layoutSubviews and
  // the landscape changes can read and rewrite its constant.
  auto add = [&](std::string_view name, LayoutAttribute attribute, double constant) {
    auto c = LayoutConstraint::make(self, attribute, LayoutRelation::Equal, nullptr,
                                    LayoutAttribute::NotAnAttribute, 1, constant);
    c->setActive(false);
    constraints_[std::string(name)] = c;
    addConstraint(c);
  };
  for (auto rows : {kForegroundRows, kBackgroundRows}) {
    // Per block: six row gaps of 6 points, then the caption row height of 8.
    for (size_t i = 0; i + 1 < rows.size(); ++i) add(rows[i], LayoutAttribute::Top, 6);
    add(rows.back(), LayoutAttribute::Height, 8);
  }
  for (auto name : kWordTops) add(name, LayoutAttribute::Top, 6);
  add(kLabelMargins[0], LayoutAttribute::Left, 0);
  add(kLabelMargins[1], LayoutAttribute::Top, 5);
  add(kLabelMargins[2], LayoutAttribute::Right, 0);
}

// Order matters: the default strings must be set before initButtons draws through wordBtnAction,
// and setUpDate must fill the models before locks and titles are made from them. The file-order
// lists are cleared because setUpDate appends to them.
void KLEmojiWordView::awakeFromNib() {
  currentBackgroundString_ = kDefaultBackground;
  currentWordBackString_ = kDefaultForeground;
  backPictureSortBeforeArray_.clear();
  bottomPictureSortBeforeArray_.clear();
  setUpDate();
  initButtons();
  // Runs after initButtons, so recent characters replace the titles and redraw while the selection
  // stays on the first button.
  initButtonsTitle();
  initBackPictureButtons();
  wordLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
  waterBackImageView_->setHidden(true);
}

// Reads the list from the documents directory; a missing or non-dictionary file leaves the model
// lists empty, so the emoji buttons stay blank and no cover becomes a lock.
void KLEmojiWordView::setUpDate() {
  auto path = platform::FileManager::documentsDirectory() / kListFile;
  emojiWordDic_ = platform::PropertyList::readFile(path);
  if (emojiWordDic_ && !emojiWordDic_->dictionary()) emojiWordDic_.reset();
  if (!emojiWordDic_) return;
  // The share page's unlock opens the pack in memory; the file itself stays as it is.
  bool unlocked = platform::SettingsStore::appGroup()->boolForKey(KLSettings::kEmojiWordUnlocked);
  auto load = [&](std::string_view list, std::vector<KLEmojiWordModel>& into) {
    const auto* items = (*emojiWordDic_)[list].array();
    if (!items) return;
    for (const auto& item : *items) {
      // Items that are not dictionaries are skipped, so a model's position can be lower than its
      // item's place in the file.
      if (!item.dictionary()) continue;
      auto model = KLEmojiWordModel::fromDictionary(item);
      // With the app-group flag set, every loaded choice counts as unlocked, so setLock removes
      // all their covers.
      if (unlocked) model.lock = "unlocked";
      into.push_back(std::move(model));
    }
  };
  load("top", backPictureSortBeforeArray_);
  load("bottom", bottomPictureSortBeforeArray_);
  backPictureArray_ = KLEmojiWordModel::sortedNewestFirst(backPictureSortBeforeArray_);
  bottomPictureArray_ = KLEmojiWordModel::sortedNewestFirst(bottomPictureSortBeforeArray_);
}

// The selected-state background goes on the word buttons and the normal one on the save key; the
// simulated tap on the first word button selects it and makes the first drawing.
void KLEmojiWordView::initButtons() {
  auto selected = UIImageAdditions::resizableImage("emoji_back");
  for (auto& b : wordButtons_) b->setBackgroundImage(selected, ControlStateSelected);
  wordButtons_[0]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  generalBtn_->setBackgroundImage(selected, ControlStateNormal);
  initLockImageView();
}

// Up to five recent characters from the standard settings become titles; with two, for example,
// buttons 0 and 1 change and 2 to 4 keep their initial words. The first becomes the current word
// and is drawn; no list, or an empty one, keeps the first drawing.
void KLEmojiWordView::initButtonsTitle() {
  auto words = platform::SettingsStore::standard()->arrayForKey(KLSettings::kRecentCharacters);
  if (!words || words->empty()) return;
  for (int k = 0; k < kWordButtons && k < static_cast<int>(words->size()); ++k) {
    wordButtons_[k]->setTitleColor(Color::black());
    wordButtons_[k]->setTitle((*words)[k].asString());
  }
  currentWork_ = (*words)[0].asString();
  findHanzi(*currentWork_);
}

// Buttons past the end of a list keep no title, and a choice without content gets an empty one.
void KLEmojiWordView::initBackPictureButtons() {
  auto fill = [](auto& buttons, const std::vector<KLEmojiWordModel>& models) {
    for (int k = 0; k < kEmojiButtons && k < static_cast<int>(models.size()); ++k) {
      buttons[k]->setTitle(models[k].content.value_or(""));
    }
  };
  fill(foregroundButtons_, backPictureArray_);
  fill(backgroundButtons_, bottomPictureArray_);
}

// k indexes lockViews_ and position the models; callers keep position below the list size. A
// locked choice gets the lock image and a tap reporting the cover's tag, and takes touches so the
// tap stops at the cover; otherwise the cover is removed and its slot emptied, so layout and
// lockView skip it.
void KLEmojiWordView::setLock(int k, const std::vector<KLEmojiWordModel>& models, int position) {
  auto& lock = lockViews_[k];
  if (!lock) return;
  if (models[position].isLocked()) {
    lock->setImage(platform::Image::named("sharelock"));
    lock->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        this,
        [this, tag = lock->tag()](platform::GestureRecognizer&) { shareGestureAction(tag); }));
    lock->setUserInteractionEnabled(true);
  } else {
    lock->removeFromSuperview();
    lock.reset();
  }
}

// Foreground position p uses cover p, background position p cover 6 + p; covers past either list
// stay empty and without touches.
void KLEmojiWordView::initLockImageView() {
  for (int p = 0; p < kEmojiButtons && p < static_cast<int>(backPictureArray_.size()); ++p) {
    setLock(p, backPictureArray_, p);
  }
  for (int p = 0; p < kEmojiButtons && p < static_cast<int>(bottomPictureArray_.size()); ++p) {
    setLock(kEmojiButtons + p, bottomPictureArray_, p);
  }
}

platform::ImageView* KLEmojiWordView::lockView(int k) const {
  return k >= 0 && k < 2 * kEmojiButtons ? lockViews_[k].get() : nullptr;
}

// Maps interface names to views: the single outlets first, then the arrays by position; an unknown
// name or a removed cover gives null.
View* KLEmojiWordView::outlet(std::string_view name) const {
  auto find = [&](const auto& names, const auto& views) -> View* {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return views[i].get();
    }
    return nullptr;
  };
  if (name == "wordLabel") return wordLabel_.get();
  if (name == "wordLabelBackView") return wordLabelBackView_.get();
  if (name == "waterBackImageView") return waterBackImageView_.get();
  if (name == "generalBtn") return generalBtn_.get();
  if (auto* v = find(kWordButtonNames, wordButtons_)) return v;
  if (auto* v = find(kForegroundNames, foregroundButtons_)) return v;
  if (auto* v = find(kBackgroundNames, backgroundButtons_)) return v;
  return find(kLockNames, lockViews_);
}

LayoutConstraint* KLEmojiWordView::constraint(std::string_view name) const {
  auto it = constraints_.find(name);
  return it == constraints_.end() ? nullptr : it->second.get();
}

// Out-of-range indices and blank titles (empty, one space or one newline) change nothing;
// otherwise the title becomes the current word and is drawn, and only button k stays selected.
void KLEmojiWordView::wordBtnAction(int k) {
  if (k < 0 || k >= kWordButtons) return;
  std::string title = wordButtons_[k]->titleLabel().text();
  // A button without a title reads as empty here, so it enters nothing.
  if (title.empty() || title == " " || title == "\n") return;
  currentWork_ = title;
  findHanzi(title);
  for (int i = 0; i < kWordButtons; ++i) wordButtons_[i]->setSelected(i == k);
}

// A position past the models, or a choice without content, keeps the current foreground; the
// current word is redrawn either way.
void KLEmojiWordView::foregroundAction(int position) {
  if (position >= 0 && position < static_cast<int>(backPictureArray_.size())) {
    if (const auto& content = backPictureArray_[position].content)
      currentWordBackString_ = *content;
  }
  if (currentWork_) findHanzi(*currentWork_);
}

void KLEmojiWordView::backgroundAction(int position) {
  if (position >= 0 && position < static_cast<int>(bottomPictureArray_.size())) {
    if (const auto& content = bottomPictureArray_[position].content) {
      currentBackgroundString_ = *content;
    }
  }
  if (currentWork_) findHanzi(*currentWork_);
}

// Turns the cover's tag back into an index and passes the raw file item at that place: index 8,
// for example, gives bottom item 2. Without a list, or for another index, the item stays null.
void KLEmojiWordView::shareGestureAction(int tag) {
  PlistValue item;
  if (emojiWordDic_) {
    int k = tag - kFirstLockTag;
    if (k >= 0 && k < kEmojiButtons) {
      item = (*emojiWordDic_)["top"][static_cast<size_t>(k)];
    } else if (k >= kEmojiButtons && k < 2 * kEmojiButtons) {
      item = (*emojiWordDic_)["bottom"][static_cast<size_t>(k - kEmojiButtons)];
    }
  }
  if (auto host = delegate()) host->goApptoShareWithDic(item, std::string(kShareFileName));
}

// Reads the bundle's HZK12 resource on every call (an empty table when absent), makes the glyph of
// text from it and draws it with the current foreground and background strings, centred.
void KLEmojiWordView::findHanzi(const std::string& text) {
  std::string table;
  if (auto path = platform::Bundle::main()->pathForResource("HZK12", "")) {
    table = platform::FileManager::contentsAtPath(*path).value_or("");
  }
  auto glyph = KLDotMatrixFont::glyph(text, table);
  platform::AttributedString drawing(
      KLDotMatrixFont::drawingText(glyph, currentWordBackString_, currentBackgroundString_));
  drawing.setParagraphStyle({2.4, 1.0, platform::TextAlignment::Center});
  wordLabel_->setAttributedText(std::move(drawing));
}

// The toast is shown over the page's bounds and removed after KLMessageView::kDuration; the weak
// pointer leaves alone a toast already gone.
void KLEmojiWordView::showMessage(const std::string& text) {
  auto toast = KLMessageView::messageView();
  toast->showMessage(text, bounds());
  addSubview(toast);
  platform::RunLoop::main()->postAfter(
      KLMessageView::kDuration,
      [this, weak = std::weak_ptr<View>(toast)] {
        if (auto t = weak.lock()) dismissAlertView(*t);
      },
      this);
}

// Without full access only a message is shown. The watermark is shown just for the snapshot and
// hidden again, so the saved picture carries it and the page does not.
void KLEmojiWordView::generatePicture() {
  if (!KLResourceManager::isOpenAccessGranted()) {
    showMessage(kNoFullAccess);
    return;
  }
  waterBackImageView_->setHidden(false);
  auto picture = platform::Renderer::snapshot(*wordLabelBackView_, 0);
  if (picture) platform::PhotoAlbum::saveImage(picture);
  waterBackImageView_->setHidden(true);
  // Success is only told once the picture was made and handed over.
  showMessage(picture ? kSaved : kNotSaved);
}

void KLEmojiWordView::dismissAlertView(View& view) { view.removeFromSuperview(); }

// Font sizes: landscape 9 on a large screen and 4 otherwise, portrait 10 and 8. The new constants
// take effect at the next layoutSubviews, which setNeedsLayout asks for.
void KLEmojiWordView::setLandscape(bool landscape) {
  bool large = largeScreen();
  wordLabel_->setFont(Font::systemFont(landscape ? (large ? 9 : 4) : (large ? 10 : 8)));
  if (currentWork_) wordLabel_->setBackgroundColor(Color::clear());
  changeRightbackPicture(landscape);
  changeLabelSpace(landscape);
  setNeedsLayout();
}

// Landscape sets every row gap and caption height to 0, hiding the captions, and the word-button
// gaps to 2; portrait restores 6, 8 and 6.
void KLEmojiWordView::changeRightbackPicture(bool landscape) {
  for (auto rows : {kForegroundRows, kBackgroundRows}) {
    for (size_t i = 0; i + 1 < rows.size(); ++i)
      constraints_[std::string(rows[i])]->setConstant(landscape ? 0 : 6);
    constraints_[std::string(rows.back())]->setConstant(landscape ? 0 : 8);
  }
  for (auto name : kWordTops) constraints_[std::string(name)]->setConstant(landscape ? 2 : 6);
}

// Landscape narrows the drawing by 200 points on each side on a large screen, 120 otherwise, and
// lowers it to 15; portrait uses 0, 0 and 5.
void KLEmojiWordView::changeLabelSpace(bool landscape) {
  double side = landscape ? (largeScreen() ? 200 : 120) : 0;
  constraints_[std::string(kLabelMargins[0])]->setConstant(side);
  constraints_[std::string(kLabelMargins[1])]->setConstant(landscape ? 15 : 5);
  constraints_[std::string(kLabelMargins[2])]->setConstant(side);
}

void KLEmojiWordView::layoutSubviews() {
  const double w = bounds().width(), h = bounds().height();
  auto constant = [&](std::string_view name) { return constraint(name)->constant(); };

  // Word buttons stack down the left edge: in portrait their tops are 6, 36, 66, 96 and 126; in
  // landscape 2, 28, 54, 80 and 106.
  double y = 0;
  for (int k = 0; k < kWordButtons; ++k) {
    y += constant(kWordTops[k]);
    wordButtons_[k]->setFrame({kMargin, y, kWordButtonWidth, kWordButtonHeight});
    y += kWordButtonHeight;
  }

  // The drawing area starts 4 + 36 + 4 = 44 points in and takes the rest of the width and the full
  // height; its width never goes below 0.
  const double backLeft = kMargin + kWordButtonWidth + kMargin;
  wordLabelBackView_->setFrame({backLeft, 0, std::max(0.0, w - backLeft), h});
  const Rect back = wordLabelBackView_->bounds();
  double left = constant(kLabelMargins[0]), top = constant(kLabelMargins[1]),
         right = constant(kLabelMargins[2]);
  wordLabel_->setFrame(
      {left, top, std::max(0.0, back.width() - left - right), std::max(0.0, back.height() - top)});
  // The watermark keeps its own size, 4 points from the right and 2 from the bottom of the drawing
  // area.
  if (auto image = waterBackImageView_->image()) {
    auto size = image->size();
    waterBackImageView_->setFrame({back.width() - size.width - kMargin,
                                   back.height() - size.height - 2, size.width, size.height});
  }

  // Two blocks of three rows of two emoji: the foreground beside the words, the background
  // at the right edge with the save key under it.
  auto placeBlock = [&](double x, const auto& rows, Label& caption, auto& buttons, int lockBase) {
    // Returns the block's bottom: in portrait 15 + 3 × (6 + 26 + 6) = 129, in landscape 3 × 26 =
    // 78. Covers still present take their button's frame.
    double by = 0;
    const double row = constant(rows.back());
    const double captionHeight = row > 0 ? std::max(row, kCaptionHeight) : 0;
    caption.setFrame({x, by, kBlockWidth, captionHeight});
    caption.setHidden(captionHeight <= 0);
    by += captionHeight;
    for (int row = 0; row < 3; ++row) {
      by += constant(rows[2 * row]);
      for (int column = 0; column < 2; ++column) {
        int k = 2 * row + column;
        Rect frame{x + column * (kEmojiButtonWidth + kButtonGap), by, kEmojiButtonWidth,
                   kEmojiButtonHeight};
        buttons[k]->setFrame(frame);
        if (lockViews_[lockBase + k]) lockViews_[lockBase + k]->setFrame(frame);
      }
      by += kEmojiButtonHeight + constant(rows[2 * row + 1]);
    }
    return by;
  };
  // The foreground block lies over the drawing area's left edge, above it because its buttons were
  // added later.
  placeBlock(backLeft, kForegroundRows, *captions_[0], foregroundButtons_, 0);
  // The background block hugs the right edge (x 252 for width 320) but never starts left of 44;
  // the save key goes 4 points below it, pulled up to fit the height: 133 in portrait at height
  // 176.
  double right0 = std::max(backLeft, w - kMargin - kBlockWidth);
  double bottom =
      placeBlock(right0, kBackgroundRows, *captions_[1], backgroundButtons_, kEmojiButtons);
  generalBtn_->setFrame({right0, std::min(bottom + kButtonGap, std::max(0.0, h - kSaveHeight)),
                         kBlockWidth, kSaveHeight});
}

// ---- Server update ----------------------------------------------------------------------

std::optional<PlistValue> KLEmojiWordView::mergeReply(const PlistValue& list,
                                                      std::string_view replyText) {
  // Text that does not parse as a reply gives nothing; otherwise the parsed reply is merged with
  // the declared default for say.
  auto reply = KLEmojiModel::fromText(replyText);
  if (!reply) return std::nullopt;
  return mergeReply(list, *reply);
}

std::optional<PlistValue> KLEmojiWordView::mergeReply(const PlistValue& list,
                                                      const KLEmojiModel& reply, bool say) {
  // A list that is not a dictionary, or a reply without data, gives nothing; changes go to a copy,
  // so the caller's list stays as it was.
  if (!list.dictionary() || !reply.dataDic) return std::nullopt;
  // Null members are dropped from the reply's data before it is read.
  auto payload = KLEmojiListUpdate::withoutNulls(PlistValue(*reply.dataDic));

  PlistValue merged = list;
  bool changed = false;
  // Of the reply's items: all, those refused, those past the places of the list.
  std::size_t items = 0, refused = 0, beyond = 0;
  for (const char* name : {"top", "bottom"}) {
    const auto* replyItems = payload[name].array();
    auto local = merged.dictionary()->find(name);
    // A side missing from the reply or from the list, or not an array there, is skipped and
    // counted nowhere.
    if (!replyItems || local == merged.dictionary()->end() || !local->second.array()) continue;
    auto* localItems = local->second.array();
    items += replyItems->size();
    // The list never grows: a reply of 8 top items against 6 local ones stores at most 6 and
    // counts 2 as beyond.
    if (replyItems->size() > localItems->size()) beyond += replyItems->size() - localItems->size();
    for (size_t i = 0; i < replyItems->size() && i < localItems->size(); ++i) {
      const auto* item = (*replyItems)[i].dictionary();
      // A reply item that is not a dictionary reads as null, so it has no content and is refused.
      auto decoded = item ? PlistValue(*item) : PlistValue();
      const auto* content = decoded["content"].string();
      // The content arrives base64-encoded and is stored decoded.
      auto text = content ? NSStringAdditions::decodingBase64String(*content) : std::nullopt;
      // An item without an acceptable id, or whose content does not decode to text, keeps the
      // local item.
      if (!text || text->empty() ||
          !KLEmojiItemModel::isAcceptableId(KLEmojiItemModel::idOf(decoded["id"]).value_or(""))) {
        ++refused;
        continue;
      }
      (*decoded.dictionary())["content"] = PlistValue(*text);
      if (!platform::PropertyList::isStorable(decoded)) {  // a NUL byte would be cut
        ++refused;
        continue;
      }
      // Only items that differ count, so a reply equal to the list writes nothing.
      if ((*localItems)[i] != decoded) {
        (*localItems)[i] = std::move(decoded);
        changed = true;
      }
    }
  }
  // say false keeps a repeated pass quiet. Example: 1 refused and 2 beyond of 10 gives "3 of 10
  // items not stored (1 without an acceptable id or text; 2 past the places of the list)".
  if (say && refused + beyond > 0) {
    // One line for the reply, however many of its items were refused.
    std::string why;
    if (refused > 0) why = std::to_string(refused) + " without an acceptable id or text";
    if (refused > 0 && beyond > 0) why += "; ";
    if (beyond > 0) why += std::to_string(beyond) + " past the places of the list";
    platform::Log::warning("expressions", "the reply for " + std::string(kListFile) + ": " +
                                              std::to_string(refused + beyond) + " of " +
                                              std::to_string(items) + " items not stored (" + why +
                                              ")");
  }
  if (!changed) return std::nullopt;
  return merged;
}

// Skipped when the job is no longer wanted; the request belongs to the job's work group and
// carries job.wanted() as its check. The reply is dropped on error, when empty, or once the job is
// unwanted.
void KLEmojiWordView::updatePlist(const KLEmojiUpdateJob& job) {
  if (!job.wanted()) return;
  KLHttpService::post(
      kPath, {},
      [job](const std::optional<std::string>& error, const std::optional<KLEmojiModel>& reply) {
        // The list of the home the update was started for, or none once that has gone.
        if (error || !reply || !job.wanted()) return;
        // Laid over the list as it is now: another keyboard may write it meanwhile.
        KLEmojiListFile::update(job.documents() / kListFile,
                                [&reply](PlistValue::Dictionary& list, bool again) {
                                  // again marks a repeated pass over the file, which merges the
                                  // same reply without logging; returning false leaves the list as
                                  // it is.
                                  auto merged = mergeReply(PlistValue(list), *reply, !again);
                                  if (!merged || merged->dictionary() == nullptr) return false;
                                  list = std::move(*merged->dictionary());
                                  return true;
                                });
      },
      job.work(), [job] { return job.wanted(); });
}

}  // namespace pavona

// Registers this page under its class name: the factory builds it through instanceWordView and
// gives it the host's frame, and updatePlist serves the server update.
PAVONA_EMOJI_PAGE(
    KLEmojiWordView,
    [](pavona::platform::Rect frame) -> std::shared_ptr<pavona::KLEmojiSubview> {
      auto page = pavona::KLEmojiWordView::instanceWordView();
      page->setFrame(frame);
      return page;
    },
    &pavona::KLEmojiWordView::updatePlist)
