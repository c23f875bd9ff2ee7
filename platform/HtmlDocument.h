#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace pavona::platform {

class Painter;

/// An HTML page laid out and painted by an HTML engine (headings, paragraphs, lists, links,
/// tables and the page's own style sheet) in the kit's font, measured as labels are. Images
/// and outside style sheets are not fetched. Coordinates are the page's own, in points.
/// A page the engine cannot read, or one over the page limits (size, nesting, elements, tables,
/// style rules, layout and painting work), fails: it shows nothing and says so. Main thread.
class HtmlDocument {
 public:
  /// Parses `html` (UTF-8); bad markup gives whatever the parser makes of it.
  explicit HtmlDocument(const std::string& html);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  /// Lays the page out `width` points wide (`viewport` high, for media queries); returns its
  /// height. The page keeps this layout until the next call.
  double layout(double width, double viewport);
  double height() const;
  /// Paints the laid-out page with its origin at the painter's origin; `visible` (page
  /// coordinates) is the part that shows.
  void draw(Painter& painter, const Rect& visible) const;
  /// The target ("href", as written) of the link under `point`, if there is one: what a tap
  /// there follows.
  std::optional<std::string> linkAt(Point point);
  /// Each box of the laid-out page that a tap on follows a link, with that link's target (as
  /// written), in the order of the page: what the engine finds under a tap there and the links
  /// around it.
  void linkBoxes(const std::function<void(const std::string& href, const Rect& box)>& each) const;
  /// The page's title; empty when it has none.
  const std::string& title() const;
  /// The page could not be read or laid out within the limits (when parsed, laid out or
  /// tapped); from then on it is empty.
  bool failed() const;
  /// Why the page failed; empty while it has not.
  std::string failure() const;

 private:
  class Container;
  // Const too: a page that goes over its budget while painting fails there.
  void fail(const std::string& reason) const;
  void dropPage() const;
  std::unique_ptr<Container> container_;
};

}  // namespace pavona::platform
