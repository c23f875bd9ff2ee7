#pragma once

#include <memory>

#include <litehtml/litehtml.h>

namespace pavona::platform {

class HtmlWorkBudget;

/// The element the HTML engine would make for `tag`, of the same class, held to the page
/// limits: its span attributes are read within them, its layouts and selector matches spend
/// from `budget`, and the page's root checks the whole tree before the engine builds its
/// tables' grids.
litehtml::element::ptr makeBoundedHtmlElement(const char* tag,
                                              const std::shared_ptr<litehtml::document>& doc,
                                              HtmlWorkBudget& budget);

}  // namespace pavona::platform
