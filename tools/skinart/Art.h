#pragma once

// Skin artwork: every image the keyboard and the app name, painted with cairo as flat art.
// Each layer lists its own images in a file of its own (DataArt.cc, CandidateArt.cc, ...).
#include <span>

#include <cairo.h>

namespace pavona::skinart {

struct Rgb {
  double r, g, b;
};

/// The product's colour (the keyboard's palette calls it kBrand too).
constexpr Rgb kBrand{182 / 255.0, 83 / 255.0, 76 / 255.0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBar{0.96, 0.96, 0.97};
constexpr Rgb kLine{0.80, 0.80, 0.82};
constexpr Rgb kPressed{0.86, 0.87, 0.90};
constexpr Rgb kKeyShadow{0.53, 0.54, 0.56};
constexpr Rgb kGreyKey{0.68, 0.70, 0.74};
// Deep enough that white titles on it read at 4.5 : 1.
constexpr Rgb kBlue{39 / 255.0, 114 / 255.0, 232 / 255.0};
constexpr Rgb kInk{0.25, 0.25, 0.28};
constexpr Rgb kOrange{1.0, 0.58, 0.16};

enum class Style {
  Bar,     // flat fill with a one-point line at the bottom
  Key,     // rounded key with a darker bottom edge
  Bubble,  // rounded fill without edge
  Icon,    // a glyph on a clear ground
  Custom,  // painted wholly by the art's own `draw`
};

enum class Glyph { None, Dots, ChevronDown, ChevronUp, Backspace, Gear, KeyboardDown };

struct Art;
/// Paints over the style (or, for Style::Custom, instead of it), in points.
using DrawFn = void (*)(cairo_t* cr, const Art& art);

struct Art {
  const char* name;
  double width, height;  // points
  Style style;
  Rgb fill;
  Glyph glyph = Glyph::None;
  DrawFn draw = nullptr;
};

// Helpers for the layers' own drawing.
void setColour(cairo_t* cr, Rgb c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
/// One line of text centred on `cx` with its baseline at `y` (the Chinese system font).
void text(cairo_t* cr, const char* s, double cx, double y, double size, Rgb colour, bool bold);
/// The product's bird: a round body of radius `r` at (cx, cy), crest, beak and a tail fan.
void bird(cairo_t* cr, double cx, double cy, double r);
/// The product icon: the bird on a white rounded square `size` points wide.
void birdIcon(cairo_t* cr, double size);

// Each layer's images.
std::span<const Art> dataArt();
std::span<const Art> candidateArt();
std::span<const Art> hostArt();
std::span<const Art> expressionArt();
std::span<const Art> appArt();

}  // namespace pavona::skinart
