// The QWERTY panel's keys as data: the rows it is built from, how each kind of key looks here,
// and the one dispatch from a key's touches to what the panel does.
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/ui/KLPalette.h"
#include "platform/Image.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Color;

// Letter keys use this font at 21 pt and the list keys at 14 pt.
constexpr const char* kLetterFont = "HelveticaNeue-Light";

// Most keys take touches a little beyond their frames, to close the gaps between them.
constexpr KLKeyReach kReach{7, 2, 6, 2};

// Each face is a background image that faceImage fetches from the shared resource manager.
enum class Face { kWhite, kGrey, kSend };

// How a kind of key looks on this panel: title colours, backgrounds at rest and pressed
// (selected too where the key can be), and font (none: the button's own).
struct Look {
  KLKeyKind kind;
  Color title;
  // When unset, the pressed states keep the button's own title colour.
  std::optional<Color> pressedTitle;
  Face face, pressedFace;
  // When true, the selected state gets the same background and title colour as the highlighted
  // state.
  bool selectable;
  const char* fontName;  // null: the system font
  double fontSize;       // 0: the button's own font
};

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

// There is one entry per kind; a kind with no entry, such as delete, keeps the base button's look.
// makeKey applies every matching entry in order, so a second entry for a kind would override the
// first.
const Look kLooks[] = {
    {KLKeyKind::kLetter, KLPalette::kInk, std::nullopt, Face::kWhite, Face::kGrey, false,
     kLetterFont, 21},
    {KLKeyKind::kFunction, KLPalette::kInk, std::nullopt, Face::kGrey, Face::kWhite, true, nullptr,
     0},
    {KLKeyKind::kPunctuation, kBlack, std::nullopt, Face::kWhite, Face::kGrey, false, nullptr, 0},
    {KLKeyKind::kList, kBlack, KLPalette::kBrand, Face::kGrey, Face::kWhite, true, kLetterFont, 14},
    {KLKeyKind::kSpace, KLPalette::kInk, std::nullopt, Face::kWhite, Face::kGrey, false, nullptr,
     15},
    {KLKeyKind::kReturn, kWhite, KLPalette::kBrand, Face::kSend, Face::kWhite, false, nullptr, 16},
};

platform::ImagePtr faceImage(Face face) {
  auto resources = KLResourceManager::sharedManager();
  switch (face) {
    case Face::kWhite:
      return resources->buttonWhiteBackground();
    case Face::kGrey:
      return resources->buttonGrayBackground();
    case Face::kSend:
      return resources->sendImageBack();
  }
  // This is reached only for a value outside the three faces.
  return nullptr;
}

void applyLook(Button& key, const Look& look) {
  key.setTitleColor(look.title);
  if (look.pressedTitle) {
    key.setTitleColor(*look.pressedTitle, platform::ControlStateHighlighted);
    if (look.selectable) key.setTitleColor(*look.pressedTitle, platform::ControlStateSelected);
  }
  key.setBackgroundImage(faceImage(look.face));
  const auto pressed = faceImage(look.pressedFace);
  key.setBackgroundImage(pressed, platform::ControlStateHighlighted);
  if (look.selectable) key.setBackgroundImage(pressed, platform::ControlStateSelected);
  // A size of 0 leaves the font alone. Otherwise a null name means the system font at that size,
  // as on the space key at 15 pt.
  if (look.fontSize > 0) {
    key.titleLabel().setFont(look.fontName ? platform::Font::named(look.fontName, look.fontSize)
                                           : platform::Font::systemFont(look.fontSize));
  }
}

}  // namespace

// Rows come out in the order the keys are added. letters.at throws unless letters holds
// kLetterCount entries. Letter tags run from kFirstKeyTag: layoutKeys frames tags 0–9 as the top
// row, 10–18 as the second and from 19 as the third.
std::vector<KLKeyRow> KL26KeyBoardView::keyRows(const std::vector<std::string>& letters,
                                                bool chinese) {
  std::vector<KLKeyRow> rows;
  auto letter = [&](int index) {
    // Letters pop up a card when held and take touches past their frames by kReach.
    KLKeyRow row(KLKeyAction::kLetter, letters.at(index), KLKeyKind::kLetter, kFirstKeyTag + index);
    row.hold = KLKeyHold::kPopUp;
    row.reach = kReach;
    // The first and last keys of the indented second row reach into the indent.
    if (index == 10) row.reach.left = 18;
    if (index == 18) row.reach.right = 18;
    rows.push_back(row);
  };
  // The returned pointer is valid only until the next push, because growing the vector can move
  // its rows. Callers therefore set every field before adding another key.
  auto key = [&](KLKeyAction action, std::optional<std::string> title, KLKeyKind kind) {
    rows.emplace_back(action, std::move(title), kind);
    rows.back().reach = kReach;
    return &rows.back();
  };
  // Stacked as the keys were added: the third row's shift and comma share a place, as do
  // "@" and nothing in Chinese.
  for (int i = 0; i < 19; ++i) letter(i);
  // Shift locks when held and swaps its image when selected.
  KLKeyRow* shift = key(KLKeyAction::kShift, std::nullopt, KLKeyKind::kFunction);
  shift->image = "shift_normal";
  shift->selectedImage = "shift_highlighted";
  shift->hold = KLKeyHold::kLock;
  // Comma reaches 10 on its third field instead of 2.
  key(KLKeyAction::kComma, ",", KLKeyKind::kPunctuation)->reach.right = 10;
  for (int i = 19; i < kLetterCount; ++i) letter(i);
  // "@" is built by hand like a letter, with its own tag and a pop-up, but keyEvent sends its tap
  // to atBtnClicked instead of buttonClicked.
  rows.emplace_back(KLKeyAction::kAt, "@", KLKeyKind::kLetter, kAtKeyTag);
  rows.back().hold = KLKeyHold::kPopUp;
  rows.back().reach = kReach;
  // Delete gets no reach or hold here, so it keeps whatever KLKeyRow gives by default.
  rows.emplace_back(KLKeyAction::kDelete, std::nullopt, KLKeyKind::kDelete);
  key(KLKeyAction::kSymbols, "符", KLKeyKind::kList);
  key(KLKeyAction::kNumbers, "123", KLKeyKind::kList);
  KLKeyRow* globe = key(KLKeyAction::kGlobe, std::nullopt, KLKeyKind::kFunction);
  globe->image = "earth_swicth";
  globe->highlightedImage = "earth_swicth_highlighted";
  // In Chinese the point key shows the full stop "。" with a leading space.
  key(KLKeyAction::kPoint, chinese ? " 。" : ".", KLKeyKind::kPunctuation);
  key(KLKeyAction::kSpace, "space", KLKeyKind::kSpace);
  key(KLKeyAction::kChineseEnglish, std::nullopt, KLKeyKind::kFunction)->image = "english_btn";
  key(KLKeyAction::kReturn, "确定", KLKeyKind::kReturn);
  return rows;
}

std::shared_ptr<Button> KL26KeyBoardView::makeKey(const KLKeyRow& row) {
  // The base builds the button from the row, and the looks table then restyles it by kind.
  auto key = KLKeyboardBaseView::makeKey(row);
  for (const Look& look : kLooks) {
    if (look.kind == row.kind) applyLook(*key, look);
  }
  return key;
}

void KL26KeyBoardView::keyEvent(const KLKeyRow& row, KLKeyEvent event, Button& key,
                                const platform::Event* e) {
  // Only a plain tap goes on to the action switch. Press and release-outside matter only to
  // letters, and a repeated tap matters only to shift.
  switch (event) {
    case KLKeyEvent::kDown:
      if (row.action == KLKeyAction::kLetter) buttenClickedDown(key);
      return;
    case KLKeyEvent::kReleasedOutside:
      if (row.action == KLKeyAction::kLetter) buttonClickedOutSide(key);
      return;
    case KLKeyEvent::kTappedAgain:
      if (row.action == KLKeyAction::kShift) multipleTap(key, e);
      return;
    case KLKeyEvent::kTapped:
      break;
  }
  switch (row.action) {
    case KLKeyAction::kLetter:
      buttonClicked(key);
      break;
    case KLKeyAction::kAt:
      atBtnClicked();
      break;
    case KLKeyAction::kShift:
    // Comma shares shift's place in the third row and is sent to the same handler.
    case KLKeyAction::kComma:
      shiftEngBtnClicked(key, e);
      break;
    case KLKeyAction::kSymbols:
      symbolBtnClicked();
      break;
    case KLKeyAction::kNumbers:
      numberBtnClicked();
      break;
    case KLKeyAction::kGlobe:
      switchBtnClicked();
      break;
    case KLKeyAction::kPoint:
      pointBtnClicked();
      break;
    case KLKeyAction::kSpace:
      blankBtnClicked();
      break;
    case KLKeyAction::kChineseEnglish:
      chineseEngBtnClicked(key);
      break;
    case KLKeyAction::kReturn:
      okBtnClicked();
      break;
    // These actions do nothing on a tap here. Listing each one keeps the switch covering every
    // action.
    case KLKeyAction::kNone:
    case KLKeyAction::kDigit:
    case KLKeyAction::kEmoticons:
    case KLKeyAction::kDelete:
      break;
  }
}

void KL26KeyBoardView::keyHeld(const KLKeyRow& row, platform::GestureRecognizer& recognizer) {
  // Only shift reacts to a hold; it hands the gesture on so capitals last while shift is held.
  if (row.action == KLKeyAction::kShift) shiftEngPanGestureRecognize(recognizer);
}

Button* KL26KeyBoardView::key(int tag) const {
  // Returns null when no view has the tag or the view is not a Button.
  return dynamic_cast<Button*>(keyView_->viewWithTag(tag));
}

KLDeleteBtn* KL26KeyBoardView::backspaceBtn() const {
  // Returns null if the delete key is missing or is not a KLDeleteBtn.
  return dynamic_cast<KLDeleteBtn*>(keyFor(KLKeyAction::kDelete));
}

}  // namespace pavona
