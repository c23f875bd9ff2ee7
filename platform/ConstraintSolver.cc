/*
 * Solves the equality constraints installed on a view for the frames of the direct subviews they
 * place, using Gaussian elimination. apply gathers the constraints and the subviews to place,
 * sorts the constraints by priority, and turns each one into a Row over four unknowns per placed
 * subview. System keeps the rows in reduced echelon form and reports each new row as added,
 * redundant or contradicting. Frames are written back only when every unknown ends up fixed on its
 * own, and only for frames that actually change.
 */
#include "platform/ConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/View.h"

namespace pavona::platform {
namespace {

// Coefficients below kEpsilon count as zero during elimination; a leftover value below 1e-6 counts
// as a satisfied row.
constexpr double kEpsilon = 1e-9;
// Priority at or above which a contradicting constraint aborts the whole layout instead of being
// dropped.
constexpr double kRequired = 1000;

// One linear equation over the unknowns: sum(coefficients[i] * x[i]) = value.
struct Row {
  std::vector<double> coefficients;
  double value = 0;
};

// The unknowns of a placed subview, in this order: left, top, width, height.
enum Slot { kLeft, kTop, kWidth, kHeight, kSlots };

// pivots_ maps each pivot column to its row; every pivot row has 1 in its own column and 0 in
// every other pivot column.
class System {
 public:
  explicit System(std::size_t unknowns) : unknowns_(unknowns) {}

  enum class Outcome { Added, Redundant, Contradicts };

  // Adds `row` to the solved rows (kept in reduced echelon form).
  Outcome add(Row row) {
    // First removes every existing pivot column from the new row, so what is left involves only
    // unknowns not yet pivoted.
    for (auto& [column, pivot] : pivots_) {
      double f = row.coefficients[column];
      if (std::abs(f) < kEpsilon) continue;
      for (std::size_t i = 0; i < unknowns_; ++i) row.coefficients[i] -= f * pivot.coefficients[i];
      row.value -= f * pivot.value;
    }
    // Picks the largest remaining coefficient as the new pivot, which keeps the division stable;
    // best == unknowns_ means no coefficient is left.
    std::size_t best = unknowns_;
    for (std::size_t i = 0; i < unknowns_; ++i) {
      if (std::abs(row.coefficients[i]) > kEpsilon &&
          (best == unknowns_ || std::abs(row.coefficients[i]) > std::abs(row.coefficients[best])))
        best = i;
    }
    // An all-zero row reads 0 = value. For example, width = 100 after width = 100 leaves 0 = 0,
    // which is redundant; width = 120 after it leaves 0 = 20, a contradiction.
    if (best == unknowns_) {
      return std::abs(row.value) < 1e-6 ? Outcome::Redundant : Outcome::Contradicts;
    }
    // Scales the pivot to 1, then clears the new pivot column from the older rows so they stay
    // reduced.
    double scale = row.coefficients[best];
    for (auto& c : row.coefficients) c /= scale;
    row.value /= scale;
    for (auto& [column, pivot] : pivots_) {
      double f = pivot.coefficients[best];
      if (std::abs(f) < kEpsilon) continue;
      for (std::size_t i = 0; i < unknowns_; ++i) pivot.coefficients[i] -= f * row.coefficients[i];
      pivot.value -= f * row.value;
    }
    pivots_.emplace(best, std::move(row));
    return Outcome::Added;
  }

  // The value of unknown `i` when the rows fix it alone.
  bool solved(std::size_t i, double& value) const {
    // An unknown is fixed only when its pivot row has no other nonzero coefficient; a row such as
    // left + width = 300 fixes neither unknown.
    auto it = pivots_.find(i);
    if (it == pivots_.end()) return false;
    for (std::size_t j = 0; j < unknowns_; ++j) {
      if (j != i && std::abs(it->second.coefficients[j]) > kEpsilon) return false;
    }
    value = it->second.value;
    return true;
  }

 private:
  std::size_t unknowns_;
  std::map<std::size_t, Row> pivots_;
};

// Used to skip constraints that tie an x-axis attribute to a y-axis one.
bool horizontal(LayoutAttribute a) {
  return a == LayoutAttribute::Left || a == LayoutAttribute::Right || a == LayoutAttribute::Width ||
         a == LayoutAttribute::CenterX;
}

// Names the view for log lines by its tag (when nonzero) and its frame origin, truncated to
// integers.
std::string describe(const View& view) {
  std::string name = "view";
  if (view.tag() != 0) name += " tagged " + std::to_string(view.tag());
  Rect f = view.frame();
  return name + " at " + std::to_string(static_cast<int>(f.minX())) + "," +
         std::to_string(static_cast<int>(f.minY()));
}

}  // namespace

bool ConstraintSolver::apply(View& view) {
  // The view's own constraints, minus those about the view alone (its size is its
  // superview's business) and those reaching past its subviews, plus the self-size
  // constraints of the subviews they place.
  auto selfOnly = [](const LayoutConstraint& c, const View* item) {
    // True when the constraint mentions only `item`, such as a constant width or an aspect ratio
    // with the item as its own second item.
    auto first = c.firstItem();
    auto second = c.secondItem();
    return first.get() == item && (!second || second.get() == item);
  };
  auto ours = [&](const LayoutConstraint& c) {
    // Keeps only active equalities that have a first item and whose items are the view itself or
    // its direct subviews.
    if (!c.isActive() || c.relation() != LayoutRelation::Equal || !c.firstItem()) return false;
    for (auto item : {c.firstItem(), c.secondItem()}) {
      if (item && item.get() != &view && item->superview() != &view) return false;
    }
    return !selfOnly(c, &view);
  };
  std::vector<LayoutConstraintPtr> constraints;
  std::vector<View*> placed;
  // Index of the item in `placed`, or -1; that item's unknowns sit at index * kSlots through index
  // * kSlots + 3.
  auto unknownOf = [&](const View* item) -> int {
    auto it = std::find(placed.begin(), placed.end(), item);
    return it == placed.end() ? -1 : static_cast<int>(it - placed.begin());
  };
  for (auto& c : view.constraints()) {
    if (!ours(*c)) continue;
    constraints.push_back(c);
    // Subviews still converting autoresizing masks stay fixed at their frames; each placed subview
    // is listed once, in the order it is first mentioned.
    for (auto item : {c->firstItem(), c->secondItem()}) {
      if (item && item.get() != &view && !item->translatesAutoresizingMaskIntoConstraints() &&
          unknownOf(item.get()) < 0)
        placed.push_back(item.get());
    }
  }
  // With nothing to place, there is nothing to solve, and the call counts as a success.
  if (placed.empty()) return true;
  // Adds each placed subview's own active equalities about itself alone, such as its width or
  // height.
  for (View* sub : placed) {
    for (auto& c : sub->constraints()) {
      if (c->isActive() && c->relation() == LayoutRelation::Equal && selfOnly(*c, sub))
        constraints.push_back(c);
    }
  }
  // A stable sort by descending priority lets higher priorities claim the unknowns first, and ties
  // keep installation order. So when an optional constraint conflicts, it is always the later,
  // lower one that is dropped.
  std::stable_sort(constraints.begin(), constraints.end(),
                   [](const auto& a, const auto& b) { return a->priority() > b->priority(); });

  // For example, two placed subviews give 8 unknowns.
  const std::size_t unknowns = placed.size() * kSlots;
  // Adds `factor` times the item's attribute to `row`: unknowns for placed views, numbers
  // for the view itself and fixed subviews.
  auto term = [&](Row& row, const View* item, LayoutAttribute attribute, double factor) {
    // A missing item or NotAnAttribute adds nothing, so a constraint like width = 80 becomes a
    // single-sided row.
    if (!item || attribute == LayoutAttribute::NotAnAttribute) return;
    int u = unknownOf(item);
    if (u >= 0) {
      // Right, bottom and centre attributes are written through the left/top and size unknowns:
      // right = left + width, and centreX = left + width / 2.
      auto at = [&](Slot s) -> double& { return row.coefficients[u * kSlots + s]; };
      switch (attribute) {
        case LayoutAttribute::Left:
          at(kLeft) += factor;
          break;
        case LayoutAttribute::Right:
          at(kLeft) += factor;
          at(kWidth) += factor;
          break;
        case LayoutAttribute::Width:
          at(kWidth) += factor;
          break;
        case LayoutAttribute::CenterX:
          at(kLeft) += factor;
          at(kWidth) += factor / 2;
          break;
        case LayoutAttribute::Top:
          at(kTop) += factor;
          break;
        case LayoutAttribute::Bottom:
          at(kTop) += factor;
          at(kHeight) += factor;
          break;
        case LayoutAttribute::Height:
          at(kHeight) += factor;
          break;
        case LayoutAttribute::CenterY:
          at(kTop) += factor;
          at(kHeight) += factor / 2;
          break;
        case LayoutAttribute::NotAnAttribute:
          break;
      }
      return;
    }
    // A fixed item contributes a known number. The view itself spans from 0,0 to its bounds size;
    // other fixed subviews use their frames in the view's coordinates.
    Rect f = item == &view ? Rect{{0, 0}, view.bounds().size} : item->frame();
    double v = 0;
    switch (attribute) {
      case LayoutAttribute::Left:
        v = f.minX();
        break;
      case LayoutAttribute::Right:
        v = f.maxX();
        break;
      case LayoutAttribute::Width:
        v = f.width();
        break;
      case LayoutAttribute::CenterX:
        v = f.midX();
        break;
      case LayoutAttribute::Top:
        v = f.minY();
        break;
      case LayoutAttribute::Bottom:
        v = f.maxY();
        break;
      case LayoutAttribute::Height:
        v = f.height();
        break;
      case LayoutAttribute::CenterY:
        v = f.midY();
        break;
      case LayoutAttribute::NotAnAttribute:
        break;
    }
    // Moves the known value to the right-hand side of the row.
    row.value -= factor * v;
  };

  System system(unknowns);
  for (auto& c : constraints) {
    if (c->secondItem() && c->secondAttribute() != LayoutAttribute::NotAnAttribute &&
        horizontal(c->firstAttribute()) != horizontal(c->secondAttribute()))
      continue;  // an edge equal to an edge of the other axis has no meaning here
    // Each row reads first − multiplier · second = constant. Example: sub.right = view.right − 16
    // on a view 320 wide gives left + width on the left and −16 − (−1 · 320) = 304 on the right.
    Row row{std::vector<double>(unknowns, 0), c->constant()};
    term(row, c->firstItem().get(), c->firstAttribute(), 1);
    term(row, c->secondItem().get(), c->secondAttribute(), -c->multiplier());
    // Redundant rows, and contradicting rows below kRequired, are simply skipped. A required
    // contradiction returns before any frame has changed.
    if (system.add(std::move(row)) == System::Outcome::Contradicts && c->priority() >= kRequired) {
      Log::warning("layout", "constraints of the " + describe(view) +
                                 " contradict each other; frames left as they were");
      return false;
    }
  }

  // Collects every frame before writing any, so a failure part way through leaves all frames
  // untouched.
  std::vector<Rect> frames;
  for (std::size_t p = 0; p < placed.size(); ++p) {
    double v[kSlots];
    for (int s = 0; s < kSlots; ++s) {
      if (!system.solved(p * kSlots + s, v[s])) {
        Log::warning("layout",
                     "constraints of the " + describe(view) +
                         " leave a subview's place or size open; frames left as they were");
        return false;
      }
    }
    frames.push_back({v[kLeft], v[kTop], v[kWidth], v[kHeight]});
  }
  for (std::size_t p = 0; p < placed.size(); ++p) {
    // Skips setFrame when the solved frame matches the current one within nearlyEquals' tolerance.
    if (!placed[p]->frame().nearlyEquals(frames[p])) placed[p]->setFrame(frames[p]);
  }
  return true;
}

}  // namespace pavona::platform
