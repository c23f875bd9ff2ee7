// skinart OUTDIR: paints the keyboard's skin images as flat PNG artwork, each at
// @2x and @3x ("candidate_back@2x.png" ...). Sizes are in points and chosen so
// that every image's cap insets leave a stretchable middle. Same program, same bytes.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "tools/GeneratedFiles.h"
#include "tools/skinart/Art.h"

namespace pavona::skinart {

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Traces a closed rounded rectangle clockwise from the top-right corner, one quarter arc per
// corner. The new sub-path keeps it from joining any point left by earlier drawing. r must not
// exceed half of w or h, or the arcs overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Centres the string on cx using its advance width, e.g. advance 20 at cx 50 starts the pen at 40;
// y is the baseline, not the top.
void text(cairo_t* cr, const char* s, double cx, double y, double size, Rgb colour, bool bold) {
  cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  setColour(cr, colour);
  cairo_move_to(cr, cx - e.x_advance / 2, y);
  cairo_show_text(cr, s);
}

// Paints back to front: five wedges on the left, the round body over their roots, three strokes
// above the head, the eye, then the beak pointing right. Every offset scales with r.
void bird(cairo_t* cr, double cx, double cy, double r) {
  constexpr Rgb kBody{0.20, 0.27, 0.36};
  setColour(cr, kBrand);
  for (int i = -2; i <= 2; ++i) {
    // Angles step 0.32 rad around π/2, so i from -2 to 2 spans π/2 ± 0.64, and each wedge is 0.16
    // rad wide.
    double a = M_PI / 2 + i * 0.32;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx - r * 2.1 * std::cos(a) - r * 0.9, cy + r * 1.6 * std::sin(a) * 0.6);
    cairo_line_to(cr, cx - r * 2.1 * std::cos(a + 0.16) - r * 0.9,
                  cy + r * 1.6 * std::sin(a + 0.16) * 0.6);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  setColour(cr, kBody);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  for (int i = -1; i <= 1; ++i) {
    cairo_move_to(cr, cx + i * r * 0.25, cy - r * 0.9);
    cairo_line_to(cr, cx + i * r * 0.45, cy - r * 1.5);
    // Width and cap stay set on the context after this loop.
    cairo_set_line_width(cr, r * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  setColour(cr, kWhite);
  cairo_arc(cr, cx + r * 0.35, cy - r * 0.2, r * 0.16, 0, 2 * M_PI);
  cairo_fill(cr);
  setColour(cr, kOrange);
  cairo_move_to(cr, cx + r * 0.9, cy - r * 0.1);
  cairo_line_to(cr, cx + r * 1.35, cy + r * 0.05);
  cairo_line_to(cr, cx + r * 0.9, cy + r * 0.2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Fills a square of side size with corner radius 0.22·size, then strokes the outline inset by half
// a point so the 1-point line falls inside the square instead of being cut at its edge; the bird
// sits slightly below centre.
void birdIcon(cairo_t* cr, double size) {
  setColour(cr, kWhite);
  roundedRect(cr, 0, 0, size, size, size * 0.22);
  cairo_fill(cr);
  setColour(cr, kLine);
  roundedRect(cr, 0.5, 0.5, size - 1, size - 1, size * 0.22);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  bird(cr, size * 0.5, size * 0.55, size * 0.22);
}

namespace {

// Coordinates are in points. Dots, chevrons and Gear centre on the image, while Backspace and
// KeyboardDown use fixed offsets from the left and top, so they need an image big enough for them,
// e.g. the backspace cross spans x 14 to 22.
void drawGlyph(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height, cx = w / 2, cy = h / 2;
  setColour(cr, art.fill);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (art.glyph) {
    case Glyph::Dots:
      for (int i = -1; i <= 1; ++i) {
        cairo_arc(cr, cx + 6 * i, cy, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      break;
    case Glyph::ChevronDown:
    case Glyph::ChevronUp: {
      // The sign of d lets one path serve both chevrons: for ChevronDown the arms start at cy-3.5
      // and meet at cy+3.5.
      double d = art.glyph == Glyph::ChevronDown ? 3.5 : -3.5;
      cairo_move_to(cr, cx - 7, cy - d);
      cairo_line_to(cr, cx, cy + d);
      cairo_line_to(cr, cx + 7, cy - d);
      cairo_stroke(cr);
      break;
    }
    case Glyph::Backspace:
      cairo_move_to(cr, 3, cy);
      cairo_line_to(cr, 10, 3);
      cairo_line_to(cr, w - 3, 3);
      cairo_line_to(cr, w - 3, h - 3);
      cairo_line_to(cr, 10, h - 3);
      cairo_close_path(cr);
      cairo_stroke(cr);
      cairo_move_to(cr, 14, cy - 4);
      cairo_line_to(cr, 22, cy + 4);
      cairo_move_to(cr, 22, cy - 4);
      cairo_line_to(cr, 14, cy + 4);
      cairo_stroke(cr);
      break;
    case Glyph::Gear:
      // The eight spokes at 45° steps, from radius 6 to 9, are built as one path and stroked once,
      // before the ring.
      for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4;
        cairo_move_to(cr, cx + 6 * std::cos(a), cy + 6 * std::sin(a));
        cairo_line_to(cr, cx + 9 * std::cos(a), cy + 9 * std::sin(a));
      }
      cairo_stroke(cr);
      cairo_arc(cr, cx, cy, 6, 0, 2 * M_PI);
      cairo_stroke(cr);
      cairo_arc(cr, cx, cy, 2.2, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case Glyph::KeyboardDown:
      roundedRect(cr, 3, 4, w - 6, 10, 1.5);
      cairo_stroke(cr);
      for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, 5.5 + i * 3.6, 7, 1.6, 1.6);
        cairo_fill(cr);
      }
      cairo_move_to(cr, cx - 3, 17);
      cairo_line_to(cr, cx, 20);
      cairo_line_to(cr, cx + 3, 17);
      cairo_stroke(cr);
      break;
    case Glyph::None:
      break;
  }
}

// The style paints the base first, and then any draw callback paints on top of it, so Custom art
// shows only what draw paints.
void paint(cairo_t* cr, const Art& art) {
  const double w = art.width, h = art.height;
  switch (art.style) {
    case Style::Bar:
      setColour(cr, art.fill);
      cairo_paint(cr);
      setColour(cr, kLine);
      cairo_rectangle(cr, 0, h - 1, w, 1);
      cairo_fill(cr);
      break;
    case Style::Key:
      // The shadow shape sits one point lower, and the key face drawn over it is 1.5 points
      // shorter, which leaves a shadow strip along the bottom.
      setColour(cr, kKeyShadow);
      roundedRect(cr, 0.5, 1, w - 1, h - 1, 4);
      cairo_fill(cr);
      setColour(cr, art.fill);
      roundedRect(cr, 0.5, 0, w - 1, h - 1.5, 4);
      cairo_fill(cr);
      break;
    case Style::Bubble:
      setColour(cr, art.fill);
      roundedRect(cr, 0, 0, w, h, 4);
      cairo_fill(cr);
      break;
    case Style::Icon:
      drawGlyph(cr, art);
      break;
    case Style::Custom:
      break;
  }
  if (art.draw != nullptr) art.draw(cr, art);
}

bool write(const Art& art, int scale, const std::string& folder, tools::GeneratedFiles& outputs) {
  // The pixel size is the point size times scale, truncated, e.g. 37.5 × 3 = 112.5 gives 112.
  // Scaling the context lets paint keep working in points.
  const int pw = static_cast<int>(art.width * scale), ph = static_cast<int>(art.height * scale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  paint(cr, art);
  // The context is destroyed before the surface is written. The surface is released whether or not
  // the write succeeded.
  cairo_destroy(cr);
  std::string path = folder + "/" + art.name + "@" + std::to_string(scale) + "x.png";
  bool ok =
      cairo_surface_write_to_png(surface, outputs.temporary(path).c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "skinart: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace
}  // namespace pavona::skinart

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skinart OUTDIR\n");
    return 2;
  }
  using namespace pavona::skinart;
  pavona::tools::GeneratedFiles outputs;
  std::set<std::string> seen;
  // Names must be unique across all five lists, checked while painting. A duplicate ends the run
  // with status 1 before commit is called.
  for (auto list : {dataArt(), candidateArt(), hostArt(), expressionArt(), appArt()}) {
    for (const Art& art : list) {
      if (!seen.insert(art.name).second) {
        std::fprintf(stderr, "skinart: %s is listed twice\n", art.name);
        return 1;
      }
      for (int scale : {2, 3})
        if (!write(art, scale, argv[1], outputs)) return 1;
    }
  }
  std::string error;
  // On failure, commit fills error, and the message is printed.
  if (outputs.commit(&error)) return 0;
  std::fprintf(stderr, "skinart: %s\n", error.c_str());
  return 1;
}
