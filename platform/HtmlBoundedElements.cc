/*
 * Wraps each litehtml element class in a subclass that charges its work to one HtmlWorkBudget and
 * rewrites table span attributes through HtmlPageLimits. makeBoundedHtmlElement maps a tag name to
 * the class the engine would pick and makes the wrapper for it. Every render, placement, inline
 * layout and selector match of any element then spends from the budget the caller passed. The root
 * alone runs HtmlPageLimits::checkTree before its own init. Elements hold the budget by reference,
 * so it must outlive every element made here.
 */
#include "platform/HtmlBoundedElements.h"

#include <string>
#include <string_view>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>
#include <litehtml/html_tag.h>
#include <strings.h>

#include "platform/HtmlPageLimits.h"

namespace pavona::platform {
namespace {

template <class Base>
class BoundedHtmlElement final : public Base {
 public:
  BoundedHtmlElement(const std::shared_ptr<litehtml::document>& doc, HtmlWorkBudget& budget)
      : Base(doc), budget_(budget) {}

  // Names compare without case, so COLSPAN is caught too; the base reads HtmlPageLimits::span's
  // number written back as text, not the page's value.
  void set_attr(const char* name, const char* value) override {
    // A cell spanning 99999 columns would make the table's grid that wide.
    if (name && value &&
        (::strcasecmp(name, "colspan") == 0 || ::strcasecmp(name, "rowspan") == 0)) {
      // The temporary string lives to the end of this statement, so its c_str is valid for the
      // whole call.
      Base::set_attr(name, std::to_string(HtmlPageLimits::span(value)).c_str());
      return;
    }
    Base::set_attr(name, value);
  }

  int render(int x, int y, int maxWidth, bool secondPass = false) override {
    // Each call spends once before doing its work, so nested renders spend at every level they
    // enter.
    budget_.spend();
    return Base::render(x, y, maxWidth, secondPass);
  }

  // Every word and box is placed anew each time its container is laid out, and a table lays
  // its cells out several times over, so the placements grow with the tables around them.
  int place_element(const litehtml::element::ptr& el, int maxWidth) override {
    budget_.spend();
    return Base::place_element(el, maxWidth);
  }

  int render_inline(const litehtml::element::ptr& container, int maxWidth) override {
    budget_.spend();
    return Base::render_inline(container, maxWidth);
  }

  using Base::select;
  int select(const litehtml::css_selector& selector, bool applyPseudo = true) override {
    // Selector matching is charged through match, not spend.
    budget_.match();
    return Base::select(selector, applyPseudo);
  }

  void init() override {
    // The root is readied first: the tree is whole, and no table grid is built yet.
    if (!this->have_parent()) HtmlPageLimits::checkTree(*this);
    Base::init();
  }

 private:
  HtmlWorkBudget& budget_;
};

template <class Base>
litehtml::element::ptr boundedHtml(const std::shared_ptr<litehtml::document>& doc,
                                   HtmlWorkBudget& budget) {
  // A separate wrapper for each element; all of them share the one budget.
  return std::make_shared<BoundedHtmlElement<Base>>(doc, budget);
}

}  // namespace

litehtml::element::ptr makeBoundedHtmlElement(const char* tag,
                                              const std::shared_ptr<litehtml::document>& doc,
                                              HtmlWorkBudget& budget) {
  // The classes the engine itself picks by tag name.
  const std::string_view name = tag ? tag : "";
  if (name == "br") return boundedHtml<litehtml::el_break>(doc, budget);
  if (name == "p") return boundedHtml<litehtml::el_para>(doc, budget);
  if (name == "img") return boundedHtml<litehtml::el_image>(doc, budget);
  if (name == "table") return boundedHtml<litehtml::el_table>(doc, budget);
  // Header cells use the same cell class as data cells.
  if (name == "td" || name == "th") return boundedHtml<litehtml::el_td>(doc, budget);
  if (name == "link") return boundedHtml<litehtml::el_link>(doc, budget);
  if (name == "title") return boundedHtml<litehtml::el_title>(doc, budget);
  if (name == "a") return boundedHtml<litehtml::el_anchor>(doc, budget);
  if (name == "tr") return boundedHtml<litehtml::el_tr>(doc, budget);
  if (name == "style") return boundedHtml<litehtml::el_style>(doc, budget);
  if (name == "base") return boundedHtml<litehtml::el_base>(doc, budget);
  if (name == "body") return boundedHtml<litehtml::el_body>(doc, budget);
  if (name == "div") return boundedHtml<litehtml::el_div>(doc, budget);
  if (name == "script") return boundedHtml<litehtml::el_script>(doc, budget);
  if (name == "font") return boundedHtml<litehtml::el_font>(doc, budget);
  // Any tag not named above, such as span or li, gets the generic html_tag.
  return boundedHtml<litehtml::html_tag>(doc, budget);
}

}  // namespace pavona::platform
