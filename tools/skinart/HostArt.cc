#include <cmath>

#include "tools/skinart/Art.h"

namespace pavona::skinart {
namespace {

constexpr Rgb kPadPressed{0.72, 0.74, 0.78};
constexpr Rgb kPadLine{0.72, 0.74, 0.75};
// The brand colour rounded to three places, as the delete hint and the choice cards were
// first painted: kBrand itself shifts the hint's translucent strokes by a shade.
constexpr Rgb kCoral{0.992, 0.455, 0.416};

// Number-pad cells butt against each other: each cell draws its own right and bottom hairline
// (not on the outer edges of the pad) and rounds the pad's outer corners.
enum Edge : unsigned { kTop = 1, kLeft = 2, kBottom = 4, kRight = 8 };

void padCell(cairo_t* cr, const Art& art, unsigned outer) {
  const double w = art.width, h = art.height, r = 5;
  const double tl = (outer & kTop) && (outer & kLeft) ? r : 0;
  const double tr = (outer & kTop) && (outer & kRight) ? r : 0;
  const double bl = (outer & kBottom) && (outer & kLeft) ? r : 0;
  const double br = (outer & kBottom) && (outer & kRight) ? r : 0;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, tl, 0);
  cairo_line_to(cr, w - tr, 0);
  if (tr > 0) cairo_arc(cr, w - tr, tr, tr, -M_PI / 2, 0);
  cairo_line_to(cr, w, h - br);
  if (br > 0) cairo_arc(cr, w - br, h - br, br, 0, M_PI / 2);
  cairo_line_to(cr, bl, h);
  if (bl > 0) cairo_arc(cr, bl, h - bl, bl, M_PI / 2, M_PI);
  cairo_line_to(cr, 0, tl);
  if (tl > 0) cairo_arc(cr, tl, tl, tl, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  setColour(cr, art.fill);
  cairo_fill(cr);
  setColour(cr, kPadLine);
  if (!(outer & kRight)) {
    cairo_rectangle(cr, w - 0.5, 0, 0.5, h);
    cairo_fill(cr);
  }
  if (!(outer & kBottom)) {
    cairo_rectangle(cr, 0, h - 0.5, w, 0.5);
    cairo_fill(cr);
  }
}

void padLeftTop(cairo_t* cr, const Art& a) { padCell(cr, a, kTop | kLeft); }
void padCenter(cairo_t* cr, const Art& a) { padCell(cr, a, 0); }
void padRightTop(cairo_t* cr, const Art& a) { padCell(cr, a, kTop | kRight); }
void padLeft(cairo_t* cr, const Art& a) { padCell(cr, a, kLeft); }
void padRight(cairo_t* cr, const Art& a) { padCell(cr, a, kRight); }
void padLeftBottom(cairo_t* cr, const Art& a) { padCell(cr, a, kLeft | kBottom); }
void padBottomCenter(cairo_t* cr, const Art& a) { padCell(cr, a, kBottom); }
void padRightBottom(cairo_t* cr, const Art& a) { padCell(cr, a, kRight | kBottom); }

// The options of the time and contact pop-ups form one rounded card: the first option rounds
// the top, the last the bottom; options above the last end in a hairline.
void option(cairo_t* cr, const Art& art, bool top, bool bottom) {
  const double w = art.width, h = art.height, r = 6;
  cairo_new_sub_path(cr);
  if (top) {
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  } else {
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
  }
  if (bottom) {
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  } else {
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
  }
  cairo_close_path(cr);
  setColour(cr, kWhite);
  cairo_fill_preserve(cr);
  setColour(cr, kPadLine);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  if (!bottom) {
    cairo_rectangle(cr, 0, h - 0.5, w, 0.5);
    cairo_fill(cr);
  }
}

void optionUp(cairo_t* cr, const Art& a) { option(cr, a, true, false); }
void optionMid(cairo_t* cr, const Art& a) { option(cr, a, false, false); }
void optionDown(cairo_t* cr, const Art& a) { option(cr, a, false, true); }

void closeButton(cairo_t* cr, const Art& art) {
  const double c = art.width / 2;
  setColour(cr, kGreyKey);
  cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double d = c * 0.38;
  cairo_move_to(cr, c - d, c - d);
  cairo_line_to(cr, c + d, c + d);
  cairo_move_to(cr, c + d, c - d);
  cairo_line_to(cr, c - d, c + d);
  cairo_stroke(cr);
}

// The delete-gesture hint covers the whole panel: a dim veil that stretches from the top-left
// corner, and a fixed 220 x 120 corner at the bottom right (where the delete keys sit) showing
// a finger swiping left.
void paintDeleteHint(cairo_t* cr, const Art& art, double oy) {
  const double w = art.width;
  cairo_set_source_rgba(cr, 0, 0, 0, 0.62);
  cairo_paint(cr);
  const double ox = w - 220;
  // The swipe: a finger dot at the right and a trail with an arrow head to the left.
  const double y = oy + 38;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int i = 0; i < 5; ++i) {
    cairo_set_source_rgba(cr, kCoral.r, kCoral.g, kCoral.b, 0.25 + 0.15 * i);
    cairo_arc(cr, ox + 88 + i * 18, y, 2 + 0.6 * i, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  setColour(cr, kCoral);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, ox + 82, y);
  cairo_line_to(cr, ox + 56, y);
  cairo_stroke(cr);
  cairo_move_to(cr, ox + 66, y - 9);
  cairo_line_to(cr, ox + 54, y);
  cairo_line_to(cr, ox + 66, y + 9);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_arc(cr, ox + 184, y, 13, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kCoral);
  cairo_arc(cr, ox + 184, y, 6, 0, 2 * M_PI);
  cairo_fill(cr);
  // Under the swipe, a delete key whose text runs empty: three bars shrinking to the left.
  setColour(cr, kWhite);
  cairo_set_line_width(cr, 1.6);
  const double kx = ox + 150, ky = oy + 70;
  cairo_move_to(cr, kx, ky + 12);
  cairo_line_to(cr, kx + 9, ky);
  cairo_line_to(cr, kx + 46, ky);
  cairo_line_to(cr, kx + 46, ky + 24);
  cairo_line_to(cr, kx + 9, ky + 24);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_move_to(cr, kx + 22, ky + 7);
  cairo_line_to(cr, kx + 32, ky + 17);
  cairo_move_to(cr, kx + 32, ky + 7);
  cairo_line_to(cr, kx + 22, ky + 17);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35 + 0.25 * i);
    roundedRect(cr, ox + 40 + i * 32, ky + 9, 10 + i * 8, 6, 3);
    cairo_fill(cr);
  }
}

void deleteHint(cairo_t* cr, const Art& art) { paintDeleteHint(cr, art, art.height - 120); }

// The nine-key panel's delete key sits at the top right: the fixed corner is the top one
// (cap insets top 120, right 220), and the veil stretches down and to the left.
void deleteHintNine(cairo_t* cr, const Art& art) { paintDeleteHint(cr, art, 0); }

// The globe (next keyboard) key: a circle with a meridian, an equator and two parallels.
void globe(cairo_t* cr, const Art& art) {
  const double c = art.width / 2, r = c - 2;
  setColour(cr, art.fill);
  cairo_set_line_width(cr, 1.3);
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, c, c);
  cairo_scale(cr, 0.45, 1);
  cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_stroke(cr);
  cairo_move_to(cr, c, c - r);
  cairo_line_to(cr, c, c + r);
  cairo_move_to(cr, c - r, c);
  cairo_line_to(cr, c + r, c);
  for (double dy : {-r * 0.5, r * 0.5}) {
    const double half = std::sqrt(r * r - dy * dy);
    cairo_move_to(cr, c - half, c + dy);
    cairo_line_to(cr, c + half, c + dy);
  }
  cairo_stroke(cr);
}

// The 中/英 key: the character 中 drawn as a box with a stroke through it, a slash, and a
// capital A. The language in use is near black and bold; the slash and the other side are
// thinner and lighter.
void languageSign(cairo_t* cr, const Art& art, bool english) {
  const double h = art.height;
  // The other language still reads at 4.5 : 1 on the grey key (174/179/189): it is a
  // choice, not a decoration.
  const auto side = [cr](bool active) {
    setColour(cr, active ? Rgb{0.08, 0.08, 0.10} : Rgb{0.26, 0.26, 0.28});
    cairo_set_line_width(cr, active ? 2.0 : 1.1);
  };
  side(!english);
  cairo_rectangle(cr, 3, h * 0.35, 11, h * 0.35);
  cairo_move_to(cr, 8.5, h * 0.15);
  cairo_line_to(cr, 8.5, h * 0.88);
  cairo_stroke(cr);
  side(false);
  cairo_move_to(cr, 20, h * 0.85);
  cairo_line_to(cr, 24, h * 0.15);
  cairo_stroke(cr);
  side(english);
  cairo_move_to(cr, 27, h * 0.85);
  cairo_line_to(cr, 31, h * 0.2);
  cairo_line_to(cr, 35, h * 0.85);
  cairo_move_to(cr, 28.5, h * 0.6);
  cairo_line_to(cr, 33.5, h * 0.6);
  cairo_stroke(cr);
}
void chineseEnglish(cairo_t* cr, const Art& a) { languageSign(cr, a, false); }
void englishChinese(cairo_t* cr, const Art& a) { languageSign(cr, a, true); }

// ---- QWERTY panel ---------------------------------------------------------------------------

// The shift arrow: outlined when off, filled for one capital, filled over a bar for caps lock.
void shiftArrow(cairo_t* cr, const Art& art, bool filled, bool bar) {
  const double w = art.width, h = art.height, cx = w / 2;
  const double top = 2, mid = h * 0.5, bottom = bar ? h - 6 : h - 2;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, cx, top);
  cairo_line_to(cr, w - 2, mid);
  cairo_line_to(cr, cx + 4, mid);
  cairo_line_to(cr, cx + 4, bottom);
  cairo_line_to(cr, cx - 4, bottom);
  cairo_line_to(cr, cx - 4, mid);
  cairo_line_to(cr, 2, mid);
  cairo_close_path(cr);
  setColour(cr, art.fill);
  cairo_set_line_width(cr, 1.4);
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_stroke(cr);
  }
  if (bar) {
    cairo_rectangle(cr, cx - 4, h - 3.5, 8, 2);
    cairo_fill(cr);
  }
}
void shiftNormal(cairo_t* cr, const Art& a) { shiftArrow(cr, a, false, false); }
void shiftHighlighted(cairo_t* cr, const Art& a) { shiftArrow(cr, a, true, false); }
void shiftCapsLock(cairo_t* cr, const Art& a) { shiftArrow(cr, a, true, true); }

// The mail-domain list's close key: a white square (the bar's end) with a grey cross.
void mailClose(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height;
  setColour(cr, kBar);
  cairo_paint(cr);
  setColour(cr, kLine);
  cairo_rectangle(cr, 0, 0, 0.5, h);
  cairo_fill(cr);
  setColour(cr, kKeyShadow);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double d = w * 0.16;
  cairo_move_to(cr, w / 2 - d, h / 2 - d);
  cairo_line_to(cr, w / 2 + d, h / 2 + d);
  cairo_move_to(cr, w / 2 + d, h / 2 - d);
  cairo_line_to(cr, w / 2 - d, h / 2 + d);
  cairo_stroke(cr);
}

// The key bubble: a wide head over a stem as wide as the key, whose bottom meets the key's
// bottom. The middle bubble is centred on its key; the left one (Q) keeps its stem at the left
// edge and its head over the left 70 %; the right one (P) is its mirror. The head covers all but
// the key's lower part, where the stem shows the key itself.
enum class BubbleSide { Middle, Left, Right };
void bubble(cairo_t* cr, const Art& art, BubbleSide side, double keyWidth, double keyHeight) {
  const double w = art.width, h = art.height, r = 7;
  double headX = 0, headW = w, stemX = (w - keyWidth) / 2;
  if (side == BubbleSide::Left) {
    headW = w * 0.7;
    stemX = 1;
  } else if (side == BubbleSide::Right) {
    headX = w * 0.3;
    headW = w * 0.7;
    stemX = w - keyWidth - 1;
  }
  const double headBottom = h - keyHeight + 8;
  // Shadow first, one point lower, then the white shape.
  for (int pass = 0; pass < 2; ++pass) {
    const double dy = pass == 0 ? 1 : 0;
    cairo_new_path(cr);
    roundedRect(cr, headX + 0.5, 0.5 + dy, headW - 1, headBottom - 0.5, r);
    cairo_move_to(cr, stemX, headBottom - r + dy);
    cairo_line_to(cr, stemX + keyWidth, headBottom - r + dy);
    cairo_line_to(cr, stemX + keyWidth, h - 4 + dy);
    cairo_arc(cr, stemX + keyWidth - 4, h - 4 + dy, 4, 0, M_PI / 2);
    cairo_arc(cr, stemX + 4, h - 4 + dy, 4, M_PI / 2, M_PI);
    cairo_close_path(cr);
    if (pass == 0) {
      cairo_set_source_rgba(cr, kKeyShadow.r, kKeyShadow.g, kKeyShadow.b, 0.6);
    } else {
      setColour(cr, kWhite);
    }
    cairo_fill(cr);
  }
}
// Key sizes of the three screen classes: 28 x 41 (other), 31.7 x 45 (667), 35.2 x 46 (736).
// Each bubble is as high as its key, the gap above it and the key of the row above, and two
// points more: over a key of a lower row it hides the keys behind its head whole.
void bubbleMiddle(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Middle, 28, 41); }
void bubbleLeft(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Left, 28, 41); }
void bubbleRight(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Right, 28, 41); }
void bubbleMiddle6(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Middle, 31.7, 45); }
void bubbleLeft6(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Left, 31.7, 45); }
void bubbleRight6(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Right, 31.7, 45); }
void bubbleMiddlePlus(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Middle, 35.2, 46); }
void bubbleLeftPlus(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Left, 35.2, 46); }
void bubbleRightPlus(cairo_t* cr, const Art& a) { bubble(cr, a, BubbleSide::Right, 35.2, 46); }
// ---- Keyboard controller: quick settings overlay, information pages ------------------------

constexpr Rgb kRule{0.812, 0.820, 0.831};     // 207, 209, 212
constexpr Rgb kOverlay{0.957, 0.961, 0.965};  // 244, 245, 246
constexpr Rgb kMuted{0.439, 0.455, 0.490};    // 112, 116, 125

// The overlay's top edge: an opaque strip with a soft shadow above a hairline; the last row
// (the overlay's own colour) stretches over the rest.
void settingLineBack(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height;
  // The strip lies over the bar's lower edge, where the nine-key panel's resting card would
  // otherwise show the top of its mark above the overlay.
  setColour(cr, kWhite);
  cairo_rectangle(cr, 0, 0, w, h - 2);
  cairo_fill(cr);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, h - 6, 0, h - 2);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.08);
  cairo_set_source(cr, shade);
  cairo_rectangle(cr, 0, h - 6, w, 4);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  setColour(cr, kRule);
  cairo_rectangle(cr, 0, h - 2, w, 1);
  cairo_fill(cr);
  setColour(cr, kOverlay);
  cairo_rectangle(cr, 0, h - 1, w, 1);
  cairo_fill(cr);
}

// A choice card with a small picture of its key layout: the chosen one is coral.
void choiceCard(cairo_t* cr, const Art& art, bool nineKey, bool chosen) {
  const double w = art.width, h = art.height;
  roundedRect(cr, 1, 1, w - 2, h - 2, 8);
  setColour(cr, kWhite);
  cairo_fill_preserve(cr);
  setColour(cr, chosen ? kCoral : kRule);
  cairo_set_line_width(cr, chosen ? 2 : 1);
  cairo_stroke(cr);
  setColour(cr, chosen ? kCoral : kGreyKey);
  const double top = 16, bottom = h - 16;
  if (nineKey) {
    const double size = (bottom - top - 8) / 3;
    const double left = (w - 3 * size - 8) / 2;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        roundedRect(cr, left + c * (size + 4), top + r * (size + 4), size, size, 2);
        cairo_fill(cr);
      }
  } else {
    const int counts[] = {10, 9, 7};
    const double keyH = (bottom - top - 8) / 3, pitch = (w - 16) / 10;
    for (int r = 0; r < 3; ++r) {
      const double left = (w - counts[r] * pitch) / 2;
      for (int c = 0; c < counts[r]; ++c) {
        roundedRect(cr, left + c * pitch + 0.75, top + r * (keyH + 4), pitch - 1.5, keyH, 1);
        cairo_fill(cr);
      }
    }
  }
}

void nineSelect(cairo_t* cr, const Art& a) { choiceCard(cr, a, true, true); }
void nineUnselect(cairo_t* cr, const Art& a) { choiceCard(cr, a, true, false); }
void qwertySelect(cairo_t* cr, const Art& a) { choiceCard(cr, a, false, true); }
void qwertyUnselect(cairo_t* cr, const Art& a) { choiceCard(cr, a, false, false); }

void chevron(cairo_t* cr, double x, double y, double size, bool right, Rgb colour, double width) {
  setColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double d = right ? size / 2 : -size / 2;
  cairo_move_to(cr, x - d, y - size);
  cairo_line_to(cr, x + d, y);
  cairo_line_to(cr, x - d, y + size);
  cairo_stroke(cr);
}

void moreArrow(cairo_t* cr, const Art& a) {
  chevron(cr, a.width / 2, a.height / 2, a.height / 2 - 2, true, kMuted, 1.6);
}

// The tablet's side choice: the candidate column and the keys, with an arrow towards the
// side the column goes to next.
void sideCard(cairo_t* cr, const Art& art, bool columnLeft) {
  const double w = art.width, h = art.height;
  roundedRect(cr, 1, 1, w - 2, h - 2, 8);
  setColour(cr, kWhite);
  cairo_fill_preserve(cr);
  setColour(cr, kRule);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const double colW = 10, top = 14, bottom = h - 30;
  const double colX = columnLeft ? 7 : w - 7 - colW;
  setColour(cr, kCoral);
  roundedRect(cr, colX, top, colW, bottom - top, 2);
  cairo_fill(cr);
  setColour(cr, kGreyKey);
  const double keysX = columnLeft ? colX + colW + 3 : 7;
  roundedRect(cr, keysX, top, w - 14 - colW - 3, bottom - top, 2);
  cairo_fill(cr);
  chevron(cr, w / 2, h - 15, 5, !columnLeft, kMuted, 1.6);
}

void sideLeft(cairo_t* cr, const Art& a) { sideCard(cr, a, false); }
void sideRight(cairo_t* cr, const Art& a) { sideCard(cr, a, true); }

void backNormal(cairo_t* cr, const Art& a) { chevron(cr, 22, a.height / 2, 8, false, kCoral, 2.2); }

// The product icon, as the containing application shows it.
void productIcon(cairo_t* cr, const Art& art) { birdIcon(cr, art.width); }

constexpr Art kArt[] = {
    // Number pad: 20-point cells, so half minus 1 leaves the hairlines and corners fixed.
    {"number_left_top", 20, 20, Style::Custom, kWhite, Glyph::None, padLeftTop},
    {"number_left_top_press", 20, 20, Style::Custom, kPadPressed, Glyph::None, padLeftTop},
    {"number_center", 20, 20, Style::Custom, kWhite, Glyph::None, padCenter},
    {"number_center_pressed", 20, 20, Style::Custom, kPadPressed, Glyph::None, padCenter},
    {"number_right_top", 20, 20, Style::Custom, kWhite, Glyph::None, padRightTop},
    {"number_right_top_press", 20, 20, Style::Custom, kPadPressed, Glyph::None, padRightTop},
    {"number_left", 20, 20, Style::Custom, kWhite, Glyph::None, padLeft},
    {"number_right", 20, 20, Style::Custom, kWhite, Glyph::None, padRight},
    {"number_left_bottom", 20, 20, Style::Custom, kWhite, Glyph::None, padLeftBottom},
    {"number_bottom_left_press", 20, 20, Style::Custom, kPadPressed, Glyph::None, padLeftBottom},
    {"number_bottom_center", 20, 20, Style::Custom, kWhite, Glyph::None, padBottomCenter},
    {"number_bottom_center_pressed", 20, 20, Style::Custom, kPadPressed, Glyph::None,
     padBottomCenter},
    {"number_right_bottom", 20, 20, Style::Custom, kWhite, Glyph::None, padRightBottom},
    {"number_bottom_right_press", 20, 20, Style::Custom, kPadPressed, Glyph::None, padRightBottom},
    // Time and contact pop-ups.
    {"time_up_btn", 30, 20, Style::Custom, kWhite, Glyph::None, optionUp},
    {"time_mid_btn", 30, 20, Style::Custom, kWhite, Glyph::None, optionMid},
    {"time_down_btn", 30, 20, Style::Custom, kWhite, Glyph::None, optionDown},
    {"time_close_btn", 25, 25, Style::Custom, kGreyKey, Glyph::None, closeButton},
    // Delete-gesture hint: cap insets top 0, left 0, bottom 120, right 220.
    {"keyboard_del_26key", 232, 132, Style::Custom, kInk, Glyph::None, deleteHint},
    // Nine-key panel: the delete-gesture hint (cap insets top 120, left 0, bottom 0,
    // right 220), the globe key and the 中/英 key.
    {"keyboard_del_9key", 232, 132, Style::Custom, kInk, Glyph::None, deleteHintNine},
    {"earth_swicth", 20, 20, Style::Custom, kInk, Glyph::None, globe},
    {"earth_swicth_highlighted", 20, 20, Style::Custom, kCoral, Glyph::None, globe},
    {"chinese_btn", 38, 20, Style::Custom, kInk, Glyph::None, chineseEnglish},
    // QWERTY panel keys.
    {"shift_normal", 22, 20, Style::Custom, kInk, Glyph::None, shiftNormal},
    {"shift_highlighted", 22, 20, Style::Custom, kInk, Glyph::None, shiftHighlighted},
    {"shift_uphighlighted", 22, 20, Style::Custom, kCoral, Glyph::None, shiftCapsLock},
    {"english_btn", 38, 20, Style::Custom, kInk, Glyph::None, englishChinese},
    {"email_close_btn", 40, 40, Style::Custom, kBar, Glyph::None, mailClose},
    // Key bubbles: head 9 points wider than the key on each side (middle), or a head of 70 % of
    // the width beside the stem (Q, P); the bottom 30 points hold no letter.
    {"bubble_middle", 46, 97, Style::Custom, kWhite, Glyph::None, bubbleMiddle},
    {"bubble_left", 57, 97, Style::Custom, kWhite, Glyph::None, bubbleLeft},
    {"bubble_right", 57, 97, Style::Custom, kWhite, Glyph::None, bubbleRight},
    {"bubble_middle_6", 50, 105, Style::Custom, kWhite, Glyph::None, bubbleMiddle6},
    {"bubble_left_6", 62, 105, Style::Custom, kWhite, Glyph::None, bubbleLeft6},
    {"bubble_right_6", 62, 105, Style::Custom, kWhite, Glyph::None, bubbleRight6},
    {"bubble_middle_6_plus", 54, 108, Style::Custom, kWhite, Glyph::None, bubbleMiddlePlus},
    {"bubble_left_6_plus", 67, 108, Style::Custom, kWhite, Glyph::None, bubbleLeftPlus},
    {"bubble_right_6_plus", 67, 108, Style::Custom, kWhite, Glyph::None, bubbleRightPlus},
    // Keyboard controller: quick settings overlay and information pages. The choice cards and
    // the side card give the overlay's buttons their sizes: on a tablet the three stand in a
    // row from 23 (43 on a mini) with gaps of 30 and 38, alike in size, and must end inside
    // the 320-point overlay with its rule's 20-point margin: 23 + 3 x 68 + 30 + 38 = 295.
    {"setting_lineback", 20, 10, Style::Custom, kWhite, Glyph::None, settingLineBack},
    {"ninekey_select", 68, 80, Style::Custom, kWhite, Glyph::None, nineSelect},
    {"ninekey_unselect", 68, 80, Style::Custom, kWhite, Glyph::None, nineUnselect},
    {"26key_select", 68, 80, Style::Custom, kWhite, Glyph::None, qwertySelect},
    {"26key_unselect", 68, 80, Style::Custom, kWhite, Glyph::None, qwertyUnselect},
    {"more_arraw", 12, 16, Style::Custom, kWhite, Glyph::None, moreArrow},
    {"setting_ipad_left", 68, 80, Style::Custom, kWhite, Glyph::None, sideLeft},
    {"setting_ipad_right", 68, 80, Style::Custom, kWhite, Glyph::None, sideRight},
    {"back_normal", 60, 44, Style::Custom, kWhite, Glyph::None, backNormal},
    {"120_icon", 60, 60, Style::Custom, kWhite, Glyph::None, productIcon},
};

}  // namespace

std::span<const Art> hostArt() { return kArt; }

}  // namespace pavona::skinart
