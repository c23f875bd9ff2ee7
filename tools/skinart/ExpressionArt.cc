/*
 * Draws the images of the expression pages (the host bar, the system emoji page, the promotion
 * card, the share page and the lock marks of locked items) and lists them in a table returned by
 * expressionArt. Every entry except the two plain bars names a drawing function here. Each
 * function sets its own colours, so none of them reads the entry's fill. Most take their positions
 * from the entry's width and height, but the six group icons hard-code 24-point coordinates and a
 * macro turns them into up and down drawers.
 */
#include <cmath>

#include "tools/skinart/Art.h"

namespace pavona::skinart {
namespace {

// ---- Expression host, system emoji page, promotion card, share page --------------------

constexpr Rgb kIconGrey{0.45, 0.46, 0.50};
// The pale grey shared by the menu bar, the resting title and the left navigation column, kept in
// one constant so these areas match.
constexpr Rgb kPaleBar{0.95, 0.95, 0.96};

// The soft key face the host and the emoji-word page stretch behind a key: the back key, a
// selected word, the save key.
void drawBackFace(cairo_t* cr, const Art& art) {
  setColour(cr, Rgb{0.90, 0.90, 0.92});
  // The face is inset 3 at the sides and 4 at the top and bottom, with radius 6: the 20 x 40 entry
  // gives a 14 x 32 face from (3, 4).
  roundedRect(cr, 3, 4, art.width - 6, art.height - 8, 6);
  cairo_fill(cr);
}

// The back key's own picture: an arrow, with the hairline that parts it from the tabs.
void drawBackArrow(cairo_t* cr, const Art& art) {
  const double cx = art.width / 2, cy = art.height / 2;
  setColour(cr, kLine);
  // The 1-point hairline takes the right-most column, inset 6 at top and bottom: in the 50 x 40
  // entry it runs at x 49 from y 6 to 34.
  cairo_rectangle(cr, art.width - 1, 6, 1, art.height - 12);
  cairo_fill(cr);
  setColour(cr, kInk);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A left-pointing chevron with its tip 4 left of centre: (28, 13), (21, 20), (28, 27) in the 50
  // x 40 image.
  cairo_move_to(cr, cx + 3, cy - 7);
  cairo_line_to(cr, cx - 4, cy);
  cairo_line_to(cr, cx + 3, cy + 7);
  cairo_stroke(cr);
}

// The selected tab: the paint call covers the whole surface with white, then a brand bar 2.5 high
// lies along the bottom edge, from y 37.5 to 40 in the 40-point entry.
void drawTitleDown(cairo_t* cr, const Art& art) {
  setColour(cr, kWhite);
  cairo_paint(cr);
  setColour(cr, kBrand);
  cairo_rectangle(cr, 0, art.height - 2.5, art.width, 2.5);
  cairo_fill(cr);
}

// First a shadow shape one point lower, then a face 1.5 shorter, which leaves a 1.5-point shadow
// strip along the bottom. A backspace outline with a cross is drawn on top.
void drawDeleteKey(cairo_t* cr, const Art& art, Rgb face) {
  setColour(cr, kKeyShadow);
  roundedRect(cr, 0.5, 1, art.width - 1, art.height - 1, 5);
  cairo_fill(cr);
  setColour(cr, face);
  roundedRect(cr, 0.5, 0, art.width - 1, art.height - 1.5, 5);
  cairo_fill(cr);
  // The centre is raised half a point so the sign sits in the face rather than in the whole image.
  // For 52 x 38 the centre is (26, 18.5), and the outline spans x 13 to 38 and y 11.5 to 25.5.
  const double cx = art.width / 2, cy = art.height / 2 - 0.5;
  setColour(cr, kInk);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, cx - 13, cy);
  cairo_line_to(cr, cx - 6, cy - 7);
  cairo_line_to(cr, cx + 12, cy - 7);
  cairo_line_to(cr, cx + 12, cy + 7);
  cairo_line_to(cr, cx - 6, cy + 7);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_move_to(cr, cx - 1, cy - 3.5);
  cairo_line_to(cr, cx + 6, cy + 3.5);
  cairo_move_to(cr, cx + 6, cy - 3.5);
  cairo_line_to(cr, cx - 1, cy + 3.5);
  cairo_stroke(cr);
}
// The resting key takes the grey face and the pressed key the white face.
void drawDeleteUp(cairo_t* cr, const Art& art) { drawDeleteKey(cr, art, kGreyKey); }
void drawDeleteDown(cairo_t* cr, const Art& art) { drawDeleteKey(cr, art, kWhite); }

void drawHintBg(cairo_t* cr, const Art& art) {
  setColour(cr, {1.0, 0.97, 0.88});
  roundedRect(cr, 0.5, 0.5, art.width - 1, art.height - 1, 5);
  // The path is kept after the fill so the same rounded rectangle is stroked as the border; the
  // half-point inset keeps the 1-point stroke inside the image edges.
  cairo_fill_preserve(cr);
  setColour(cr, {0.95, 0.80, 0.55});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void drawNaviBg(cairo_t* cr, const Art& art) {
  setColour(cr, kPaleBar);
  cairo_paint(cr);
  setColour(cr, kLine);
  cairo_rectangle(cr, art.width - 1, 0, 1, art.height);
  cairo_fill(cr);
}

void drawNaviButtonBg(cairo_t* cr, const Art& art) {
  setColour(cr, kWhite);
  // Stops one point short of the right edge, leaving unpainted the column where drawNaviBg, at the
  // same 37-point width, draws its hairline.
  cairo_rectangle(cr, 0, 0, art.width - 1, art.height);
  cairo_fill(cr);
  setColour(cr, kBrand);
  // A brand marker 2.5 wide down the left edge, inset 3 at top and bottom: y 3 to 27 in the
  // 30-high entry.
  cairo_rectangle(cr, 0, 3, 2.5, art.height - 6);
  cairo_fill(cr);
}

// The six group icons, in grey (up) and in the tint (down), 24 points square.
void iconPen(cairo_t* cr, bool down) {
  setColour(cr, down ? kBrand : kIconGrey);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}
void clockIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  // A move_to after the arc starts a new subpath, so the hands (up to (12, 7), then to (16, 14))
  // are not joined to the rim.
  cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
  cairo_move_to(cr, 12, 7);
  cairo_line_to(cr, 12, 12);
  cairo_line_to(cr, 16, 14);
  cairo_stroke(cr);
}
void faceIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
  cairo_stroke(cr);
  // With y growing downwards, angles from 0.15 pi to 0.85 pi sweep through the bottom of the
  // circle, which gives a smile below the eyes at y 10.
  cairo_arc(cr, 12, 12.5, 4.5, 0.15 * M_PI, 0.85 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, 9, 10, 1.1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 15, 10, 1.1, 0, 2 * M_PI);
  cairo_fill(cr);
}
void flowerIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  for (int i = 0; i < 5; ++i) {
    // Petal angles step by 72 degrees from -90, so the first petal sits straight above the centre
    // at (12, 7.5). Adjacent centres are about 5.3 apart, less than two radii of 3.3, so the
    // petals overlap.
    double a = i * 2 * M_PI / 5 - M_PI / 2;
    // Without a new subpath, each arc would be joined to the previous petal by a straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 12 + 4.5 * std::cos(a), 12 + 4.5 * std::sin(a), 3.3, 0, 2 * M_PI);
  }
  cairo_stroke(cr);
  cairo_arc(cr, 12, 12, 1.8, 0, 2 * M_PI);
  cairo_fill(cr);
}
void bellIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  // The outline flares to a rim at y 17; the filled clapper at (12, 19) overlaps that rim.
  cairo_move_to(cr, 5.5, 17);
  cairo_curve_to(cr, 8, 15, 7, 12, 7.5, 10);
  cairo_curve_to(cr, 8, 5, 16, 5, 16.5, 10);
  cairo_curve_to(cr, 17, 12, 16, 15, 18.5, 17);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_arc(cr, 12, 19, 1.6, 0, 2 * M_PI);
  cairo_fill(cr);
}
void carIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  cairo_move_to(cr, 4, 16);
  cairo_line_to(cr, 4, 12.5);
  cairo_line_to(cr, 7.5, 8);
  cairo_line_to(cr, 16.5, 8);
  cairo_line_to(cr, 20, 12.5);
  cairo_line_to(cr, 20, 16);
  cairo_close_path(cr);
  cairo_move_to(cr, 4, 12.5);
  cairo_line_to(cr, 20, 12.5);
  cairo_stroke(cr);
  // Wheels of radius 1.8 are centred at y 17, one point below the body's bottom edge, so they
  // overlap it.
  cairo_arc(cr, 8, 17, 1.8, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 16, 17, 1.8, 0, 2 * M_PI);
  cairo_fill(cr);
}
void symbolIcon(cairo_t* cr, bool down) {
  iconPen(cr, down);
  // A heart made of four curves: from the bottom point (12, 19) up around the left lobe to the
  // notch at (12, 9), then around the right lobe and back.
  cairo_move_to(cr, 12, 19);
  cairo_curve_to(cr, 4, 13, 4, 6.5, 8.5, 6.5);
  cairo_curve_to(cr, 10.5, 6.5, 11.5, 8, 12, 9);
  cairo_curve_to(cr, 12.5, 8, 13.5, 6.5, 15.5, 6.5);
  cairo_curve_to(cr, 20, 6.5, 20, 13, 12, 19);
  cairo_close_path(cr);
  cairo_stroke(cr);
}
// For each icon this makes stemUp and stemDown drawers with the drawer signature, which ignore the
// Art; the macro is undefined right after its six uses.
#define PAVONA_GROUP_ICON(stem)                                     \
  void stem##Up(cairo_t* cr, const Art&) { stem##Icon(cr, false); } \
  void stem##Down(cairo_t* cr, const Art&) { stem##Icon(cr, true); }
PAVONA_GROUP_ICON(clock)
PAVONA_GROUP_ICON(face)
PAVONA_GROUP_ICON(flower)
PAVONA_GROUP_ICON(bell)
PAVONA_GROUP_ICON(car)
PAVONA_GROUP_ICON(symbol)
#undef PAVONA_GROUP_ICON

// Headline of the promotion card: a ribbon with a row of sparkles.
void drawPromotionWord(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height;
  setColour(cr, kBrand);
  // The ribbon has a V notch 8 deep at each end: for 180 x 24 it runs (0, 3), (180, 3), (172, 12),
  // (180, 21), (0, 21), (8, 12).
  cairo_move_to(cr, 0, 3);
  cairo_line_to(cr, w, 3);
  cairo_line_to(cr, w - 8, h / 2);
  cairo_line_to(cr, w, h - 3);
  cairo_line_to(cr, 0, h - 3);
  cairo_line_to(cr, 8, h / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  setColour(cr, kWhite);
  for (int i = 0; i < 5; ++i) {
    // Five four-point sparkles stand 22 apart around the middle: x 46, 68, 90, 112 and 134 in the
    // 180-wide entry, each reaching 5 from its centre.
    double cx = w / 2 + (i - 2) * 22, cy = h / 2;
    cairo_move_to(cr, cx, cy - 5);
    cairo_line_to(cr, cx + 1.5, cy - 1.5);
    cairo_line_to(cr, cx + 5, cy);
    cairo_line_to(cr, cx + 1.5, cy + 1.5);
    cairo_line_to(cr, cx, cy + 5);
    cairo_line_to(cr, cx - 1.5, cy + 1.5);
    cairo_line_to(cr, cx - 5, cy);
    cairo_line_to(cr, cx - 1.5, cy - 1.5);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

void drawPromotionFrame(cairo_t* cr, const Art& art) {
  setColour(cr, kWhite);
  roundedRect(cr, 1, 1, art.width - 2, art.height - 2, 8);
  // The 1-point inset leaves room for the outer half of the 1.5-point border; the preserved path
  // is filled white and then stroked.
  cairo_fill_preserve(cr);
  setColour(cr, kBrand);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// The product's logo for shares: a rounded square with a stylised peacock feather.
void drawLogo(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height;
  setColour(cr, kBrand);
  // The corner radius scales with the width (13.2 for the 60-point entry), as do the stem width
  // and the feather.
  roundedRect(cr, 0, 0, w, h, w * 0.22);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_set_line_width(cr, w * 0.05);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, w * 0.32, h * 0.82);
  cairo_curve_to(cr, w * 0.40, h * 0.60, w * 0.50, h * 0.45, w * 0.60, h * 0.35);
  cairo_stroke(cr);
  // The ellipse is built in a translated, rotated and squashed space. The path keeps its shape
  // after the restore, so it is filled as an ellipse tilted 45 degrees with radii of 0.2 and 0.14
  // of the width.
  cairo_save(cr);
  cairo_translate(cr, w * 0.62, h * 0.33);
  cairo_rotate(cr, -M_PI / 4);
  cairo_scale(cr, 1, 0.7);
  cairo_arc(cr, 0, 0, w * 0.20, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  // The feather's eye: a disc of radius 0.08 w near the ellipse's centre, at (37.8, 19.2) with
  // radius 4.8 for 60 points.
  setColour(cr, {0.16, 0.55, 0.62});
  cairo_arc(cr, w * 0.63, h * 0.32, w * 0.08, 0, 2 * M_PI);
  cairo_fill(cr);
}

// ---- (other expression pages below) -------------------------------------------------

// ---- Text pictures, emoji strings, emoji words ---------------------------------------------

// A padlock (body and shackle) centred at (cx, cy), in the current colour.
void padlock(cairo_t* cr, double cx, double cy, double scale) {
  // The line width follows the scale and is still set when the function returns, so callers that
  // stroke afterwards set their own width.
  cairo_set_line_width(cr, 1.6 * scale);
  cairo_new_sub_path(cr);
  // The new subpath keeps the shackle from joining any current point. From pi to 2 pi the arc runs
  // over the top: an arch of radius 3.5 scale centred 3 scale above cy.
  cairo_arc(cr, cx, cy - 3 * scale, 3.5 * scale, M_PI, 2 * M_PI);
  cairo_line_to(cr, cx + 3.5 * scale, cy);
  cairo_move_to(cr, cx - 3.5 * scale, cy);
  cairo_line_to(cr, cx - 3.5 * scale, cy - 3 * scale);
  cairo_stroke(cr);
  // The body starts half a unit above cy so it covers the shackle's feet; the whole lock spans
  // from cy - 6.5 scale to cy + 7.5 scale.
  roundedRect(cr, cx - 5.5 * scale, cy - 0.5 * scale, 11 * scale, 8 * scale, 1.5 * scale);
  cairo_fill(cr);
}

// A pill with a padlock and a share arrow: "share to unlock", over a locked text picture or
// emoji string.
void drawUnlockText(cairo_t* cr, const Art& art) {
  setColour(cr, kOrange);
  // A corner radius of half the height gives fully round ends: 10.5 for the 86 x 21 entry.
  roundedRect(cr, 0, 0, art.width, art.height, art.height / 2);
  cairo_fill(cr);
  setColour(cr, kWhite);
  // For 86 x 21 the lock sits at (29, 9). The arrow's curve runs from (49, 14.5) to (61, 6.5), and
  // its head points at that end.
  padlock(cr, art.width / 2 - 14, art.height / 2 - 1.5, 1);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double x = art.width / 2 + 6, y = art.height / 2;
  cairo_move_to(cr, x, y + 4);
  cairo_curve_to(cr, x + 2, y - 2, x + 7, y - 4, x + 12, y - 4);
  cairo_stroke(cr);
  cairo_move_to(cr, x + 9, y - 7.5);
  cairo_line_to(cr, x + 12.5, y - 4);
  cairo_line_to(cr, x + 9, y - 0.5);
  cairo_stroke(cr);
}

// A round padlock badge: the corner mark of a locked text picture or emoji string, small
// enough to leave the item and its caption readable under the light veil.
void drawLockBadge(cairo_t* cr, const Art& art) {
  const double cx = art.width / 2, cy = art.height / 2;
  setColour(cr, kWhite);
  cairo_arc(cr, cx, cy, art.width / 2, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kOrange);
  // Setting a disc one point smaller over the white one leaves a 1-point white ring: radii 8 and 7
  // for the 16-point badge.
  cairo_arc(cr, cx, cy, art.width / 2 - 1, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kWhite);
  padlock(cr, cx, cy + 0.5, 0.72);
}

// A locked emoji choice: the light veil and the corner badge of the other locked items, drawn
// at the choice's own proportions (the lock view covers the whole button).
void drawShareLock(cairo_t* cr, const Art& art) {
  // The veil covers the whole choice with 45 % white, so the item stays visible beneath it.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  roundedRect(cr, 0, 0, art.width, art.height, 4);
  cairo_fill(cr);
  // A badge of radius 5 is kept half a point inside the top and right edges: its centre is (24.5,
  // 5.5) in the 30 x 26 entry, with a half-point ring.
  const double r = 5, cx = art.width - r - 0.5, cy = r + 0.5;
  setColour(cr, kWhite);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kOrange);
  cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kWhite);
  padlock(cr, cx, cy + 0.25, 0.45);
}

// The mark in the corner of a saved picture: a peacock's feather eye.
void drawWatermark(cairo_t* cr, const Art& art) {
  const double cx = art.width / 2, cy = art.height / 2;
  cairo_set_source_rgba(cr, 0.16, 0.55, 0.55, 0.75);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Scaling a unit circle by half the size minus one gives an ellipse one point inside each edge:
  // radii 11 and 6 for the 24 x 14 entry.
  cairo_scale(cr, art.width / 2 - 1, art.height / 2 - 1);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  // Two translucent discs go over it, with radii of one third and one sixth of the height (about
  // 4.7 and 2.3 here).
  cairo_set_source_rgba(cr, 0.95, 0.75, 0.25, 0.9);
  cairo_arc(cr, cx, cy, art.height / 3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.10, 0.20, 0.55, 0.9);
  cairo_arc(cr, cx, cy, art.height / 6, 0, 2 * M_PI);
  cairo_fill(cr);
}

const Art kArt[] = {
    // Expression host.
    {"emoji_menubar_bg", 20, 40, Style::Bar, kPaleBar},
    {"emoji_back", 20, 40, Style::Custom, kInk, Glyph::None, drawBackFace},
    {"emoji_back_arrow", 50, 40, Style::Custom, kInk, Glyph::None, drawBackArrow},
    {"emoji_title_up", 20, 40, Style::Bar, kPaleBar},
    {"emoji_title_down", 20, 40, Style::Custom, kWhite, Glyph::None, drawTitleDown},
    {"emoji_delete_up", 52, 38, Style::Custom, kGreyKey, Glyph::None, drawDeleteUp},
    {"emoji_delete_down", 52, 38, Style::Custom, kWhite, Glyph::None, drawDeleteDown},
    {"emoji_nonet_bg", 20, 20, Style::Custom, kWhite, Glyph::None, drawHintBg},
    // System emoji page.
    {"emoji_left_navi_bg", 37, 20, Style::Custom, kPaleBar, Glyph::None, drawNaviBg},
    {"emoji_left_button_bg", 37, 30, Style::Custom, kWhite, Glyph::None, drawNaviButtonBg},
    {"emoji_clock_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, clockUp},
    {"emoji_clock_down", 24, 24, Style::Custom, kBrand, Glyph::None, clockDown},
    {"emoji_face_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, faceUp},
    {"emoji_face_down", 24, 24, Style::Custom, kBrand, Glyph::None, faceDown},
    {"emoji_flower_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, flowerUp},
    {"emoji_flower_down", 24, 24, Style::Custom, kBrand, Glyph::None, flowerDown},
    {"emoji_bell_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, bellUp},
    {"emoji_bell_down", 24, 24, Style::Custom, kBrand, Glyph::None, bellDown},
    {"emoji_car_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, carUp},
    {"emoji_car_down", 24, 24, Style::Custom, kBrand, Glyph::None, carDown},
    {"emoji_symbol_up", 24, 24, Style::Custom, kIconGrey, Glyph::None, symbolUp},
    {"emoji_symbol_down", 24, 24, Style::Custom, kBrand, Glyph::None, symbolDown},
    // Promotion card.
    {"promotion_word", 180, 24, Style::Custom, kBrand, Glyph::None, drawPromotionWord},
    {"promotion_content_backImage", 40, 40, Style::Custom, kWhite, Glyph::None, drawPromotionFrame},
    // Share page.
    {"default_logo", 60, 60, Style::Custom, kBrand, Glyph::None, drawLogo},
    // ---- (other expression pages below) ----
    // Text pictures, emoji strings, emoji words.
    {"emoji_unlock_text", 86, 21, Style::Custom, kOrange, Glyph::None, drawUnlockText},
    {"emoji_lock_badge", 16, 16, Style::Custom, kOrange, Glyph::None, drawLockBadge},
    {"sharelock", 30, 26, Style::Custom, kInk, Glyph::None, drawShareLock},
    {"emoji_word_watermark", 24, 14, Style::Custom, kInk, Glyph::None, drawWatermark},
};

}  // namespace

// The span points at the static table and stays valid for the life of the program.
std::span<const Art> expressionArt() { return kArt; }

}  // namespace pavona::skinart
