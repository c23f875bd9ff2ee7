/*
 * Holds one table of image descriptions (a name, a size in points, a drawing style, a colour and a
 * glyph or a drawing function) and hands it out as a read-only span through dataArt. Only the two
 * promotion images bring their own drawer, gift, which takes its colour from the entry so the
 * resting and pressed images share one shape. The table sits in an anonymous namespace, so its
 * name does not clash with the tables of the same name in the other art files.
 */
#include "tools/skinart/Art.h"

namespace pavona::skinart {
namespace {

// The promotion key: a gift box with a bow, in the line style of the gear and the
// hide-keyboard glyphs beside it.
void gift(cairo_t* cr, const Art& art) {
  // Only horizontal positions follow the image width; every y value is fixed, so the box is laid
  // out for the 24-point height both of its entries use.
  const double cx = art.width / 2;
  setColour(cr, art.fill);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The lid is 16 wide and 4 high, from y 9 to 13; the narrower body (13 wide, y 13 to 21) hangs
  // beneath it, and the ribbon runs down the middle through both.
  roundedRect(cr, cx - 8, 9, 16, 4, 1);
  cairo_stroke(cr);
  roundedRect(cr, cx - 6.5, 13, 13, 8, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, cx, 9);
  cairo_line_to(cr, cx, 21);
  cairo_stroke(cr);
  // Each bow loop leaves the knot at (cx, 9), rises to about y 3.5 and returns to the knot; side
  // mirrors the same control points to the left (-1) and the right (1).
  for (int side : {-1, 1}) {
    cairo_move_to(cr, cx, 9);
    cairo_curve_to(cr, cx + side * 1.5, 4, cx + side * 6.5, 3.5, cx + side * 5, 7.5);
    cairo_curve_to(cr, cx + side * 4.2, 9, cx + side * 1.5, 9, cx, 9);
    cairo_stroke(cr);
  }
}

// Every image the resource manager hands out.
constexpr Art kArt[] = {
    {"candidate_back", 20, 30, Style::Bar, kWhite},
    {"candidate_six_back", 20, 30, Style::Bar, kWhite},
    {"candidate_six_plus_back", 20, 30, Style::Bar, kWhite},
    {"candidate_ipad_select", 20, 30, Style::Bar, kBar},
    {"right_candidate_ipad_back", 20, 30, Style::Bar, kBar},
    {"candidate_back_single", 20, 30, Style::Bar, kWhite},
    {"candidate_push_btn", 30, 30, Style::Icon, kInk, Glyph::Dots},
    {"candidate_back_press", 20, 30, Style::Bar, kPressed},
    {"candidate_expand_back", 20, 30, Style::Bar, kBar},
    {"nine_letter_background", 20, 20, Style::Key, kWhite},
    {"nine_option_background", 20, 20, Style::Key, kGreyKey},
    {"qwerty_send", 20, 20, Style::Key, kBlue},
    {"nine_letter_background_highlighted", 20, 20, Style::Key, kPressed},
    {"first_back", 20, 30, Style::Bar, kWhite},
    {"first_six_back", 20, 30, Style::Bar, kWhite},
    {"first_six_plus_back", 20, 30, Style::Bar, kWhite},
    {"land_first_back", 40, 80, Style::Bar, kWhite},
    {"first_candidate_ipad", 20, 60, Style::Bar, kWhite},
    {"first_candidate_ipad_press", 20, 60, Style::Bar, kPressed},
    {"first_back_press", 20, 30, Style::Bar, kPressed},
    {"candidate_expand", 24, 24, Style::Icon, kInk, Glyph::ChevronDown},
    {"candidate_return", 24, 24, Style::Icon, kInk, Glyph::ChevronUp},
    {"expand_back", 20, 30, Style::Bar, kBar},
    {"expand_back_plus", 20, 30, Style::Bar, kBar},
    {"expand_right_back", 20, 30, Style::Bar, kBar},
    {"delete_nine_normal", 30, 22, Style::Icon, kInk, Glyph::Backspace},
    {"delete_nine_highlighted", 30, 22, Style::Icon, kBlue, Glyph::Backspace},
    {"promotion", 24, 24, Style::Custom, kInk, Glyph::None, gift},
    {"promotion_down", 24, 24, Style::Custom, kBlue, Glyph::None, gift},
    {"setting", 24, 24, Style::Icon, kInk, Glyph::Gear},
    {"setting_press", 24, 24, Style::Icon, kBlue, Glyph::Gear},
    {"close_keyboard", 24, 24, Style::Icon, kInk, Glyph::KeyboardDown},
    {"close_keyboard_press", 24, 24, Style::Icon, kBlue, Glyph::KeyboardDown},
};

}  // namespace

// The span points at static storage, so it stays valid for the life of the program.
std::span<const Art> dataArt() { return kArt; }

}  // namespace pavona::skinart
