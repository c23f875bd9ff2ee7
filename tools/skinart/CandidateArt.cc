#include <cmath>

#include "tools/skinart/Art.h"

namespace pavona::skinart {
namespace {

constexpr Rgb kTeal{0.12, 0.55, 0.58};
constexpr Rgb kSoftGrey{0.72, 0.74, 0.76};
constexpr Rgb kWordmark{0.45, 0.46, 0.49};

// A smiling face in the art's colour, centred.
void smiley(cairo_t* cr, const Art& art) {
  const double cx = art.width / 2, cy = art.height / 2, r = std::min(art.width, art.height) / 2 - 3;
  setColour(cr, art.fill);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, cx - r * 0.38, cy - r * 0.25, 1.3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, cx + r * 0.38, cy - r * 0.25, 1.3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + r * 0.05, r * 0.55, M_PI * 0.15, M_PI * 0.85);
  cairo_stroke(cr);
}

// The face with a small badge: the expression panel needs full access.
void smileyWithBadge(cairo_t* cr, const Art& art) {
  smiley(cr, art);
  const double bx = art.width - 6, by = 6;
  setColour(cr, kBrand);
  cairo_arc(cr, bx, by, 4.2, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_set_line_width(cr, 1.3);
  cairo_move_to(cr, bx, by - 2.3);
  cairo_line_to(cr, bx, by + 0.6);
  cairo_stroke(cr);
  cairo_arc(cr, bx, by + 2.2, 0.7, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A small person: the mark of candidates from imported contacts. The labels place it 2
// points before the end of the text, so the figure keeps a clear margin on its left; in a
// cell sized to its text the image's right edge lies next to the cell's divider, so it keeps
// one there too.
void contactHead(cairo_t* cr, const Art& art) {
  const double left = 3.5, right = 2.5, w = art.width - left - right, h = art.height;
  cairo_translate(cr, left, 0);
  setColour(cr, art.fill);
  cairo_arc(cr, w / 2, h * 0.3, w * 0.24, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_move_to(cr, 0.5, h);
  cairo_curve_to(cr, 0.5, h * 0.55, w - 0.5, h * 0.55, w - 0.5, h);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The product mark: the eye of a peacock's feather on a short quill.
void feather(cairo_t* cr, double cx, double cy, double size, Rgb outer, Rgb inner, Rgb eye) {
  setColour(cr, outer);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, size * 0.62, size * 0.8);
  cairo_arc(cr, 0, 0, 0.5, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  setColour(cr, inner);
  cairo_save(cr);
  cairo_translate(cr, cx, cy + size * 0.04);
  cairo_scale(cr, size * 0.4, size * 0.5);
  cairo_arc(cr, 0, 0, 0.5, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  setColour(cr, eye);
  cairo_arc(cr, cx, cy + size * 0.08, size * 0.11, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, outer);
  cairo_set_line_width(cr, std::max(1.0, size * 0.05));
  cairo_move_to(cr, cx, cy + size * 0.4);
  cairo_line_to(cr, cx, cy + size * 0.62);
  cairo_stroke(cr);
}

// A fan of feathers, the middle one largest: the product's mark.
void fan(cairo_t* cr, double cx, double cy, double size, Rgb outer) {
  for (int side : {-1, 1}) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy + size * 0.55);
    cairo_rotate(cr, side * 0.5);
    feather(cr, 0, -size * 0.55, size * 0.8, outer, kWhite, outer);
    cairo_restore(cr);
  }
  feather(cr, cx, cy, size, kTeal, kBrand, kTeal);
}

// Small mark in the corner of the first-candidate button while it shows a candidate.
void smallLogo(cairo_t* cr, const Art& art) {
  fan(cr, art.width / 2, art.height / 2 - 2, art.height * 0.6, kSoftGrey);
}

// The resting first-candidate button.
void bigLogo(cairo_t* cr, const Art& art) {
  // The mark sits a little below the picture's middle: the quick settings overlay's top edge
  // covers a turned phone's 80-point card from 30 points down, and the picture's middle lies
  // at 40, so the mark's ink must start at least 10 points below that.
  fan(cr, art.width / 2, art.height / 2 + 2, art.height * 0.44, kSoftGrey);
}

// The resting tablet card.
void tabletLogo(cairo_t* cr, const Art& art) {
  fan(cr, art.width / 2, art.height / 2 - 8, art.height * 0.55, kSoftGrey);
}

// The share logo at the left of the 26-key bar's function row: the fan and the product's
// name, 96 x 28 so that it ends well before the separator at x 130.
void shareLogo(cairo_t* cr, const Art& art) {
  fan(cr, 14, art.height / 2 - 2, art.height * 0.55, kSoftGrey);
  text(cr, "青岚输入法", 62, art.height / 2 + 4.5, 12.5, kWordmark, false);
}

// Images the candidate views name beyond the resource manager's: 24-point emoji button
// faces fitting a 40-point function button, a 13 x 12 contact head (10 drawn) that fits
// behind a word 12 points from a cell's edge, and the logos of the first-candidate button sized
// from its 141 x 106 (phone) and tablet card.
constexpr Art kArt[] = {
    {"emoji_button_up", 24, 24, Style::Custom, kInk, Glyph::None, smiley},
    {"emoji_button_down", 24, 24, Style::Custom, kBrand, Glyph::None, smiley},
    {"emoji_nonet_up", 24, 24, Style::Custom, kInk, Glyph::None, smileyWithBadge},
    {"emoji_nonet_down", 24, 24, Style::Custom, kBrand, Glyph::None, smileyWithBadge},
    {"adress_head", 13, 12, Style::Custom, kSoftGrey, Glyph::None, contactHead},
    {"Candidate_logo", 20, 20, Style::Custom, kSoftGrey, Glyph::None, smallLogo},
    {"Candidate_logos", 20, 20, Style::Custom, kSoftGrey, Glyph::None, smallLogo},
    {"share_logo", 96, 28, Style::Custom, kSoftGrey, Glyph::None, shareLogo},
    {"big_logo", 60, 50, Style::Custom, kTeal, Glyph::None, bigLogo},
    {"ipad_firstcandidate_logo", 80, 70, Style::Custom, kTeal, Glyph::None, tabletLogo},
};

}  // namespace

std::span<const Art> candidateArt() { return kArt; }

}  // namespace pavona::skinart
