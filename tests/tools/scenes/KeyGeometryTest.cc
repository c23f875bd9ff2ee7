// Every scene on every device in both orientations, read for the keyboard's outline and its
// key rows: one keyboard height and one width per device and orientation whatever panel,
// list, overlay or pop-up shows; keys a panel spaces evenly, without holes in a row or rows
// far apart; rows centred where they are indented; a bottom row whose widest key is its
// space bar; a column beside the keys no further from them than two key gaps. The 26-key
// panel's letter keys as tall in Chinese as in English, and no key of the rows both modes
// share moved by the language key; a pop-up's rows within the keyboard and no wider than the
// largest phone's upright; a bar's symbol list of whole cells, one width, up to its expand key.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLPromotionView.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes::key_geometry {
namespace {

using namespace pavona::platform;

// Half a point: rounding in the size tables is not a fault.
constexpr double kSlack = 0.5;
// A gap between two keys of a row, or between two rows, wider than this many times the
// panel's narrowest gap (less the slack) is a hole in the panel. Every device's panels today
// need 3.125 at most (13 pt between the first two rows, the narrowest 4 pt); a keypad that
// reaches the edge by widening its gaps (14 pt between keys, rows 4 pt apart: 3.375) fails.
constexpr double kGapRatio = 3.25;

std::string points(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The views that are the keyboard, or the whole of what it shows over its keys.
bool isKeyboardView(const View& view) {
  return dynamic_cast<const KLKeyboardBaseView*>(&view) != nullptr ||
         dynamic_cast<const KLIPadInputView*>(&view) != nullptr ||
         dynamic_cast<const KLEmojiView*>(&view) != nullptr ||
         dynamic_cast<const KLPromotionView*>(&view) != nullptr;
}

void outermostKeyboards(const View& view, const View& root, std::vector<Rect>& boxes) {
  if (!shown(view)) return;
  if (isKeyboardView(view)) {
    boxes.push_back(view.convertRectToView(view.bounds(), &root));
    return;
  }
  for (const auto& sub : view.subviews()) outermostKeyboards(*sub, root, boxes);
}

// Where the keyboard lies in the picture: a picture less tall than the screen is the
// keyboard's own view (the host's input view) when it shows a panel, an expression page or
// the promotion card; on a page the keyboard is what those views cover together. Nothing
// when the picture shows none (a candidate bar alone, a page without a keyboard).
std::optional<Rect> keyboardBox(const View& root) {
  std::vector<Rect> boxes;
  outermostKeyboards(root, root, boxes);
  if (boxes.empty()) return std::nullopt;
  if (root.bounds().height() < Screen::main().bounds().height() - kSlack) return root.bounds();
  double left = boxes[0].x(), top = boxes[0].y(), right = boxes[0].maxX(), bottom = boxes[0].maxY();
  for (const Rect& b : boxes) {
    left = std::min(left, b.x());
    top = std::min(top, b.y());
    right = std::max(right, b.maxX());
    bottom = std::max(bottom, b.maxY());
  }
  top = std::max(top, 0.0);
  bottom = std::min(bottom, root.bounds().maxY());
  return Rect{left, top, right - left, bottom - top};
}

// One width rule: the keyboard spans the view that holds it, and a keyboard picture, the
// host's input view, is as wide as the keyboard the device gives (a phone application's on a
// tablet included).
std::optional<std::string> widthFault(const View& root, const Rect& box) {
  const double width = root.bounds().width();
  if (box.x() > kSlack || box.maxX() < width - kSlack)
    return "the keyboard spans " + points(box.x()) + " to " + points(box.maxX()) +
           " of a picture " + points(width) + " pt wide";
  const bool page = root.bounds().height() >= Screen::main().bounds().height() - kSlack;
  const double keyboard = Environment::hostKeyboardWidth();
  if (!page && std::abs(width - keyboard) > kSlack)
    return "the keyboard is " + points(width) + " pt wide, the device's keyboard " +
           points(keyboard) + " pt";
  return std::nullopt;
}

// ---- Key rows --------------------------------------------------------------------------------

struct Key {
  Rect frame;
  bool space = false;
};
using Row = std::vector<Key>;

// The panel's shown keys in rows (keys whose middles lie at one height), each row left to
// right, the rows top to bottom.
std::vector<Row> keyRows(const KLKeyboardBaseView& panel) {
  std::vector<Key> keys;
  panel.forEachKey([&](const KLKeyRow& row, Button* key) {
    if (key == nullptr || key->superview() == nullptr || !shownUpTo(*key, panel)) return;
    const Rect frame = key->convertRectToView(key->bounds(), &panel);
    if (frame.width() <= 0 || frame.height() <= 0) return;
    keys.push_back({frame, row.action == KLKeyAction::kSpace});
  });
  std::sort(keys.begin(), keys.end(),
            [](const Key& a, const Key& b) { return a.frame.midY() < b.frame.midY(); });
  std::vector<Row> rows;
  for (const Key& key : keys) {
    if (rows.empty() || key.frame.midY() > rows.back().front().frame.maxY() - kSlack)
      rows.emplace_back();
    rows.back().push_back(key);
  }
  for (Row& row : rows) {
    std::sort(row.begin(), row.end(),
              [](const Key& a, const Key& b) { return a.frame.x() < b.frame.x(); });
  }
  return rows;
}

struct Gap {
  double size;
  std::string where;
};

// Gaps between neighbouring keys of a row and between neighbouring rows.
std::vector<Gap> keyGaps(const std::vector<Row>& rows) {
  std::vector<Gap> gaps;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    for (size_t i = 1; i < row.size(); ++i) {
      const double gap = row[i].frame.x() - row[i - 1].frame.maxX();
      if (gap > kSlack)
        gaps.push_back({gap, "row " + std::to_string(r + 1) + " at x " + points(row[i].frame.x())});
    }
    if (r == 0) continue;
    double above = 0, below = rows[r].front().frame.y();
    for (const Key& k : rows[r - 1]) above = std::max(above, k.frame.maxY());
    for (const Key& k : rows[r]) below = std::min(below, k.frame.y());
    if (below - above > kSlack)
      gaps.push_back(
          {below - above, "between rows " + std::to_string(r) + " and " + std::to_string(r + 1)});
  }
  return gaps;
}

// No gap wider than the set ratio of the panel's narrowest gap: a key panel that widens its
// gaps instead of its keys, or a row with a hole, shows here.
void gapFaults(const std::vector<Row>& rows, std::vector<std::string>& faults) {
  const std::vector<Gap> gaps = keyGaps(rows);
  if (gaps.empty()) return;
  double narrowest = gaps.front().size;
  for (const Gap& g : gaps) narrowest = std::min(narrowest, g.size);
  for (const Gap& g : gaps) {
    if (g.size > kGapRatio * narrowest + kSlack)
      faults.push_back("a gap of " + points(g.size) + " pt " + g.where +
                       ", the panel's narrowest " + points(narrowest) + " pt");
  }
}

// A row indented at both ends of the key block is centred in it, within half the panel's
// narrowest gap; the row holding the space bar has no key wider than it.
void rowFaults(const std::vector<Row>& rows, std::vector<std::string>& faults) {
  if (rows.empty()) return;
  double left = rows[0][0].frame.x(), right = rows[0][0].frame.maxX();
  for (const Row& row : rows) {
    left = std::min(left, row.front().frame.x());
    right = std::max(right, row.back().frame.maxX());
  }
  const std::vector<Gap> gaps = keyGaps(rows);
  double narrowest = 2;
  for (const Gap& g : gaps) narrowest = std::min(narrowest, g.size);
  const double tolerance = std::max(1.0, narrowest / 2);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const double before = row.front().frame.x() - left, after = right - row.back().frame.maxX();
    if (before > kSlack && after > kSlack && std::abs(before - after) > tolerance)
      faults.push_back("row " + std::to_string(r + 1) + " is off centre: " + points(before) +
                       " pt before its keys, " + points(after) + " pt after");
    const auto space = std::find_if(row.begin(), row.end(), [](const Key& k) { return k.space; });
    if (space == row.end()) continue;
    for (const Key& k : row) {
      if (k.frame.width() > space->frame.width() + kSlack) {
        faults.push_back("row " + std::to_string(r + 1) + " has a key " + points(k.frame.width()) +
                         " pt wide beside a space bar of " + points(space->frame.width()) + " pt");
        break;
      }
    }
  }
}

void eachPanel(const View& view, const std::function<void(const KLKeyboardBaseView&)>& visit) {
  if (!shown(view)) return;
  if (const auto* panel = dynamic_cast<const KLKeyboardBaseView*>(&view)) visit(*panel);
  for (const auto& sub : view.subviews()) eachPanel(*sub, visit);
}

// A sheet over the panel's keys (an open grid, a list, the numeric panel, a pop-up card):
// the keys under it are not what shows, so their rows are not read.
bool keysCovered(const KLKeyboardBaseView& panel) {
  const Rect bounds = panel.bounds();
  for (const auto& sub : panel.subviews()) {
    if (!shown(*sub) || !paintsGround(*sub)) continue;
    const Rect f = sub->frame();
    if (f.width() >= bounds.width() / 2 && f.height() > bounds.height() / 2) return true;
  }
  return false;
}

// The narrowest gap between two keys of a row, or 0 when no row has two keys apart.
double narrowestKeyGap(const std::vector<Row>& rows) {
  double narrowest = 0;
  for (const Row& row : rows) {
    for (size_t i = 1; i < row.size(); ++i) {
      const double gap = row[i].frame.x() - row[i - 1].frame.maxX();
      if (gap > kSlack && (narrowest == 0 || gap < narrowest)) narrowest = gap;
    }
  }
  return narrowest;
}

// A tall narrow list beside the keys (the nine-key panel's punctuation column) stands no
// further from the nearest key beside it than twice the panel's key gap: a wider channel
// reads as a hole in the panel.
void channelFaults(const KLKeyboardBaseView& panel, const std::vector<Row>& rows,
                   std::vector<std::string>& faults) {
  const double gap = narrowestKeyGap(rows);
  if (gap <= 0) return;
  for (const auto& sub : panel.subviews()) {
    if (!shown(*sub) || dynamic_cast<const CollectionView*>(sub.get()) == nullptr) continue;
    const Rect column = sub->frame();
    if (column.height() < 2 * column.width()) continue;
    double nearest = -1;
    for (const Row& row : rows) {
      for (const Key& key : row) {
        const Rect& f = key.frame;
        if (f.maxY() <= column.y() || f.y() >= column.maxY()) continue;
        const double apart = f.x() >= column.maxX()   ? f.x() - column.maxX()
                             : column.x() >= f.maxX() ? column.x() - f.maxX()
                                                      : 0;
        if (nearest < 0 || apart < nearest) nearest = apart;
      }
    }
    if (nearest > 2 * gap + kSlack)
      faults.push_back("a column at x " + points(column.x()) + " stands " + points(nearest) +
                       " pt from the keys beside it, the panel's key gap " + points(gap) + " pt");
  }
}

// The option rows of the date, time and contact pop-ups.
void popUpRowFaults(const View& view, const View& root, std::vector<std::string>& faults) {
  if (!shown(view)) return;
  if (dynamic_cast<const KLTimeView*>(&view) || dynamic_cast<const KLMailView*>(&view)) {
    // The largest phone upright gives its rows 414 - 50 points.
    constexpr double kWidestRow = 364;
    const double width = root.bounds().width();
    for (const auto& sub : view.subviews()) {
      const auto* row = dynamic_cast<const Button*>(sub.get());
      if (row == nullptr || !shown(*row) || row->currentTitle().empty()) continue;
      const Rect f = row->convertRectToView(row->bounds(), &root);
      if (f.x() < -kSlack || f.maxX() > width + kSlack || f.width() > kWidestRow + kSlack)
        faults.push_back("the pop-up row \"" + row->currentTitle() + "\" spans " + points(f.x()) +
                         " to " + points(f.maxX()) + " of a keyboard " + points(width) +
                         " pt wide");
    }
    return;
  }
  for (const auto& sub : view.subviews()) popUpRowFaults(*sub, root, faults);
}

// ---- The candidate bar's symbol list ------------------------------------------------------

// The words a cell shows: its first label with text.
std::string cellWords(const View& view) {
  if (!shown(view)) return {};
  if (const auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty())
    return label->text();
  for (const auto& sub : view.subviews())
    if (std::string words = cellWords(*sub); !words.empty()) return words;
  return {};
}

// A bar's symbol list at rest: the strip meets its expand key (no blank before it, no cell
// under it), the cells it shows lie whole inside it, and those of one character are one
// width.
void symbolBarFaults(const View& view, std::vector<std::string>& faults) {
  if (!shown(view)) return;
  const auto* bar = dynamic_cast<const KLCandidateView*>(&view);
  const KLCandidateCollectionView* strip = bar ? bar->collectView() : nullptr;
  if (strip == nullptr || !shown(*strip) || strip->listType() != KLCandidateListType::kSymbols ||
      strip->type() != KLCandidateLayoutType::kStrip || strip->contentOffset().x > kSlack) {
    for (const auto& sub : view.subviews()) symbolBarFaults(*sub, faults);
    return;
  }
  const double end = strip->frame().maxX() - strip->contentInset().right;
  if (const KLExpandButton* key = bar->pushBtn(); key && shown(*key)) {
    if (std::abs(end - key->frame().x()) > kSlack)
      faults.push_back("the symbol strip ends at x " + points(end) + ", its expand key begins at " +
                       points(key->frame().x()));
  }
  const double room = end - strip->frame().x();
  std::optional<double> oneWidth;
  for (const auto& cell : strip->visibleCells()) {
    const Rect f = cell->frame();
    if (!shown(*cell) || f.x() >= room - kSlack) continue;
    if (f.maxX() > room + kSlack)
      faults.push_back("the symbol strip cuts a cell at x " + points(f.x()) + " to " +
                       points(room - f.x()) + " of its " + points(f.width()) + " pt");
    if (codePoints(cellWords(*cell)).size() != 1) continue;
    if (!oneWidth) oneWidth = f.width();
    if (std::abs(f.width() - *oneWidth) > kSlack)
      faults.push_back("a symbol cell " + points(f.width()) + " pt wide beside cells of " +
                       points(*oneWidth) + " pt");
  }
}

// What the 26-key panel shows of its keys in one picture: its mode, the height of its letter
// keys and, by key, the frames of the keys both modes have in the same place (the first two
// rows, the bottom row and the key area itself).
struct QwertyLook {
  std::string where;
  bool chinese;
  double letterHeight;
  std::map<std::string, Rect> shared;
};

std::optional<QwertyLook> qwertyLook(const KL26KeyBoardView& panel, const std::string& where) {
  const Button* q = panel.key(KL26KeyBoardView::kFirstKeyTag);
  if (q == nullptr || !shownUpTo(*q, panel)) return std::nullopt;
  QwertyLook look{where, panel.ceStatus() == 1, q->frame().height(), {}};
  look.shared["the key area"] = panel.keyView()->frame();
  panel.forEachKey([&](const KLKeyRow& row, Button* key) {
    if (key == nullptr || key->superview() == nullptr) return;
    // Every letter, Z to M of the third row among them (Chinese hides "@" and moves none).
    const bool firstRows =
        row.action == KLKeyAction::kLetter && key->tag() < KL26KeyBoardView::kFirstKeyTag + 26;
    const bool bottomRow =
        row.action == KLKeyAction::kSymbols || row.action == KLKeyAction::kNumbers ||
        row.action == KLKeyAction::kGlobe || row.action == KLKeyAction::kPoint ||
        row.action == KLKeyAction::kSpace || row.action == KLKeyAction::kChineseEnglish ||
        row.action == KLKeyAction::kReturn;
    if (!firstRows && !bottomRow) return;
    const std::string name = firstRows ? "letter key " + std::to_string(key->tag())
                                       : "key " + std::to_string(int(row.action));
    look.shared[name] = key->convertRectToView(key->bounds(), &panel);
  });
  return look;
}

class KeyGeometryTest : public testing::TestWithParam<std::string> {};

TEST_P(KeyGeometryTest, OneKeyboardSizePerOrientation) {
  struct Seen {
    std::string where;
    double height;
  };
  std::map<bool, std::vector<Seen>> seen;
  eachSceneOn(GetParam(), [&](const std::string& where, const ScenePicture& picture) {
    const View& root = *picture.root;
    const std::optional<Rect> box = keyboardBox(root);
    if (!box) return;
    if (auto fault = widthFault(root, *box)) ADD_FAILURE() << where << ": " << *fault;
    seen[isLandscape(Environment::orientation())].push_back({where, box->height()});
  });
  // The height most pictures of the orientation show is the keyboard's.
  for (const auto& [landscape, pictures] : seen) {
    std::map<long, int> counts;
    for (const Seen& s : pictures) ++counts[std::lround(s.height * 2)];
    const long most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
    for (const Seen& s : pictures) {
      if (std::abs(s.height - most / 2.0) > kSlack)
        ADD_FAILURE() << s.where << ": the keyboard is " << points(s.height)
                      << " pt high, the device's other keyboard pictures " << points(most / 2.0)
                      << " pt";
    }
  }
}

TEST_P(KeyGeometryTest, EvenKeyRows) {
  eachSceneOn(GetParam(), [](const std::string& where, const ScenePicture& picture) {
    std::vector<std::string> faults;
    eachPanel(*picture.root, [&](const KLKeyboardBaseView& panel) {
      if (keysCovered(panel)) return;
      const std::vector<Row> rows = keyRows(panel);
      gapFaults(rows, faults);
      rowFaults(rows, faults);
      channelFaults(panel, rows, faults);
    });
    popUpRowFaults(*picture.root, *picture.root, faults);
    symbolBarFaults(*picture.root, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << where << ": " << fault;
  });
}

// The Chinese panel shows one bar as the English one does: its letter keys are as tall (within
// 8 %), and the language key moves no key of the rows both modes share, nor the key area.
TEST_P(KeyGeometryTest, TheLanguageKeyMovesNoKey) {
  // By orientation and panel width, every look of the 26-key panel.
  std::map<std::pair<bool, long>, std::vector<QwertyLook>> looks;
  eachSceneOn(GetParam(), [&](const std::string& where, const ScenePicture& picture) {
    eachPanel(*picture.root, [&](const KLKeyboardBaseView& base) {
      const auto* panel = dynamic_cast<const KL26KeyBoardView*>(&base);
      if (panel == nullptr || keysCovered(*panel)) return;
      if (auto look = qwertyLook(*panel, where)) {
        const bool landscape = isLandscape(Environment::orientation());
        looks[{landscape, std::lround(panel->bounds().width())}].push_back(std::move(*look));
      }
    });
  });
  std::map<bool, std::pair<const QwertyLook*, const QwertyLook*>> tallest;  // lowest, tallest
  for (const auto& [key, seen] : looks) {
    auto& [low, high] = tallest[key.first];
    for (const QwertyLook& look : seen) {
      if (!low || look.letterHeight < low->letterHeight) low = &look;
      if (!high || look.letterHeight > high->letterHeight) high = &look;
    }
    const auto chinese =
        std::find_if(seen.begin(), seen.end(), [](const QwertyLook& l) { return l.chinese; });
    if (chinese == seen.end()) continue;
    for (const QwertyLook& look : seen) {
      if (look.chinese) continue;
      for (const auto& [name, frame] : chinese->shared) {
        const auto other = look.shared.find(name);
        if (other == look.shared.end()) continue;
        const Rect& f = other->second;
        if (std::abs(f.x() - frame.x()) > kSlack || std::abs(f.y() - frame.y()) > kSlack ||
            std::abs(f.width() - frame.width()) > kSlack ||
            std::abs(f.height() - frame.height()) > kSlack)
          ADD_FAILURE() << look.where << ": " << name << " lies at (" << points(f.x()) << ", "
                        << points(f.y()) << ", " << points(f.width()) << " x " << points(f.height())
                        << "), in Chinese (" << chinese->where << ") at (" << points(frame.x())
                        << ", " << points(frame.y()) << ", " << points(frame.width()) << " x "
                        << points(frame.height()) << ")";
      }
    }
  }
  for (const auto& [landscape, pair] : tallest) {
    const auto [low, high] = pair;
    if (low && high && high->letterHeight > 1.08 * low->letterHeight + 1e-9)
      ADD_FAILURE() << "letter keys " << points(low->letterHeight) << " pt high in " << low->where
                    << ", " << points(high->letterHeight) << " pt in " << high->where;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, KeyGeometryTest, testing::ValuesIn(deviceProfileNames()),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
}  // namespace pavona::scenes::key_geometry
