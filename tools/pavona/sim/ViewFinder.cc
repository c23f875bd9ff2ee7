/*
 * Finds views by what they show on screen. findShowing walks the tree through findFirst,
 * front-most first and children before their container. It keeps views that isShown and isTappable
 * accept, and that pass showsText themselves or hold a button or label passing it that is visible
 * inside them. isReachable separately asks the root's hit test whether a touch at a view's centre
 * lands on it. scrollIntoView scrolls each enclosing ScrollView towards a view.
 */
#include "tools/pavona/sim/ViewFinder.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"

namespace pavona::sim {

using namespace pavona::platform;

namespace {

// Folds ASCII letters only, so any other byte, including each byte of a multi-byte UTF-8
// character, must match exactly.
bool lowerEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Checks the chain up to but not including `outer`, so hiding on `outer` or above it is ignored;
// an alpha of 0.01 or less counts as hidden.
bool isVisibleWithin(const View& view, const View& outer) {
  for (const View* v = &view; v != nullptr && v != &outer; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

// What a finger can tap: a control, or a cell of a list or grid.
bool isTappable(View& view) {
  return dynamic_cast<Control*>(&view) != nullptr ||
         dynamic_cast<CollectionViewCell*>(&view) != nullptr ||
         dynamic_cast<TableViewCell*>(&view) != nullptr;
}

}  // namespace

// Unlike isVisibleWithin, this climbs to the top of the tree and also needs touches enabled on
// every ancestor, but only the view's own frame must be non-empty.
bool isShown(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled()) return false;
  }
  return view.frame().width() > 0 && view.frame().height() > 0;
}

// Children are searched before the root itself, so a matching descendant wins over its matching
// container.
View* findFirst(View& root, const std::function<bool(View&)>& match) {
  const auto& subs = root.subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (View* found = findFirst(**it, match)) return found;
  }
  return match(root) ? &root : nullptr;
}

bool showsText(View& view, std::string_view text) {
  if (auto* button = dynamic_cast<Button*>(&view)) {
    // Blanks around a title (the point key's " 。") are not seen.
    const std::string whole = button->currentTitle();
    std::string_view title = whole;
    const auto first = title.find_first_not_of(' ');
    title = first == std::string_view::npos ? "" : title.substr(first);
    // After a blank-only title, find_last_not_of gives npos, and npos + 1 wraps to 0, keeping the
    // title empty.
    title = title.substr(0, title.find_last_not_of(' ') + 1);
    if (lowerEquals(title, text)) return true;
  }
  auto* label = dynamic_cast<Label*>(&view);
  if (label == nullptr) return false;
  std::string_view shown = label->text();
  // Tries each newline-separated line: "Photo\nAlbum" is tried as "Photo", then "Album"; a
  // trailing newline adds a last empty line.
  for (std::size_t start = 0; start <= shown.size();) {
    const std::size_t end = std::min(shown.find('\n', start), shown.size());
    if (lowerEquals(shown.substr(start, end - start), text)) return true;
    start = end + 1;
  }
  return false;
}

bool isReachable(View& root, View& view) {
  if (!view.isDescendantOf(&root) || !isVisibleWithin(view, root)) return false;
  if (view.frame().width() <= 0 || view.frame().height() <= 0) return false;
  const Point centre = view.convertPointToView(view.bounds().center(), &root);
  View* hit = root.hitTest(centre, nullptr);
  if (hit == nullptr) return false;
  if (hit->isDescendantOf(&view)) return true;
  // A view that takes touches but was not hit is covered by something in front.
  if (view.isUserInteractionEnabled()) return false;
  // A view that takes no touches itself (a label, a picture) is reached through what it sits
  // in: the finger must land inside that, not on something in front.
  View* holder = view.superview();
  // Climbs to the nearest ancestor below `root` that takes touches; none gives false.
  while (holder != nullptr && holder != &root && !holder->isUserInteractionEnabled()) {
    holder = holder->superview();
  }
  return holder != nullptr && holder != &root && hit->isDescendantOf(holder);
}

View* findShowing(View& root, std::string_view text, const std::function<bool(View&)>& accept) {
  if (text.empty()) return nullptr;
  return findFirst(root, [&](View& v) {
    if (!isShown(v) || !isTappable(v) || (accept && !accept(v))) return false;
    if (showsText(v, text)) return true;
    // Visibility is judged only up to the candidate, whose own visibility isShown already checked.
    return findFirst(v, [&](View& inner) {
             return showsText(inner, text) && isVisibleWithin(inner, v);
           }) != nullptr;
  });
}

void scrollIntoView(View& view) {
  // Goes from the innermost scroll view outwards, converting the view's rect into each one's
  // coordinates.
  for (View* around = view.superview(); around != nullptr; around = around->superview()) {
    if (auto* scroll = dynamic_cast<ScrollView*>(around)) {
      scroll->scrollRectToVisible(view.convertRectToView(view.bounds(), scroll));
    }
  }
}

}  // namespace pavona::sim
