// Pictures of the containing application: the four welcome pages in the four phone sizes, the
// check box, the enable-keyboard guide, the about icon and the promotion page's pictures.
#include <cmath>

#include "tools/skinart/Art.h"

namespace pavona::skinart {
namespace {

constexpr Rgb kDeep{0.20, 0.27, 0.36};
constexpr Rgb kMist{0.93, 0.95, 0.97};

// A soft vertical wash from the tint to white.
void wash(cairo_t* cr, const Art& art, Rgb top) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, art.height);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 0.75, 1, 1, 1);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// A phone outline with a keyboard in its lower half; `kind` picks what the screen shows.
void phone(cairo_t* cr, double cx, double top, double w, int kind) {
  const double h = w * 1.8, x = cx - w / 2;
  setColour(cr, kDeep);
  roundedRect(cr, x, top, w, h, w * 0.12);
  cairo_fill(cr);
  const double sx = x + w * 0.06, sy = top + w * 0.16, sw = w * 0.88, sh = h - w * 0.32;
  setColour(cr, kWhite);
  cairo_rectangle(cr, sx, sy, sw, sh);
  cairo_fill(cr);
  // Keyboard.
  const double ky = sy + sh * 0.55, kh = sh * 0.45;
  setColour(cr, kMist);
  cairo_rectangle(cr, sx, ky, sw, kh);
  cairo_fill(cr);
  const int cols = kind == 1 ? 3 : 10, rows = kind == 1 ? 4 : 4;
  const double gap = sw * 0.015, kw = (sw - gap * (cols + 1)) / cols;
  const double kkh = (kh - sh * 0.08 - gap * (rows + 1)) / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      setColour(cr, (r == rows - 1 && (c == 0 || c == cols - 1)) ? kGreyKey : kWhite);
      roundedRect(cr, sx + gap + c * (kw + gap), ky + sh * 0.08 + gap + r * (kkh + gap), kw, kkh,
                  kw * 0.12);
      cairo_fill(cr);
    }
  // Candidate bar: word blocks, or emoji faces.
  for (int i = 0; i < 4; ++i) {
    double bx = sx + gap * 2 + i * sw * 0.24, by = ky + sh * 0.015;
    if (kind == 2) {
      setColour(cr, kOrange);
      cairo_arc(cr, bx + sw * 0.08, by + sh * 0.025, sh * 0.022, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      setColour(cr, i == 0 ? kBrand : kLine);
      cairo_rectangle(cr, bx, by + sh * 0.012, sw * 0.16, sh * 0.03);
      cairo_fill(cr);
    }
  }
  // A message being written above the keyboard.
  setColour(cr, kBrand);
  roundedRect(cr, sx + sw * 0.35, sy + sh * 0.12, sw * 0.55, sh * 0.1, sh * 0.03);
  cairo_fill(cr);
  setColour(cr, kLine);
  roundedRect(cr, sx + sw * 0.08, sy + sh * 0.27, sw * 0.5, sh * 0.1, sh * 0.03);
  cairo_fill(cr);
}

// The tints of the welcome pages' washes: the first three, and the last.
constexpr Rgb kWelcomeTint{1.0, 0.88, 0.86};
constexpr Rgb kWelcomeLastTint = kBrand;

void welcome(cairo_t* cr, const Art& art, int page) {
  const double W = art.width, H = art.height, cx = W / 2;
  wash(cr, art, page == 4 ? kWelcomeLastTint : kWelcomeTint);
  static const char* titles[] = {"拼音输入，又快又准", "九宫格、全键盘，随心切换",
                                 "表情、颜文字，一键发送", "青岚输入法"};
  static const char* lines[] = {"整句联想，越用越懂你", "单手也能轻松打字", "解锁更多趣味表情",
                                "开启之后，在任意应用里使用"};
  if (page < 4) {
    text(cr, titles[page - 1], cx, H * 0.14, 22, kDeep, true);
    text(cr, lines[page - 1], cx, H * 0.14 + 30, 15, kInk, false);
    phone(cr, cx, H * 0.24, W * 0.42, page - 1);
  } else {
    bird(cr, cx, H * 0.3, W * 0.13);
    text(cr, titles[3], cx, H * 0.3 + W * 0.28, 28, kDeep, true);
    text(cr, lines[3], cx, H * 0.3 + W * 0.28 + 32, 15, kInk, false);
  }
  // Page dots; on the last page above the check box and the start button, which stay 100 and
  // 70 points above the page's foot while a turned phone draws the picture at two thirds of
  // its size: 160 points up keeps the dots clear of them down to that size.
  for (int i = 1; i <= 4; ++i) {
    setColour(cr, i == page ? kBrand : kLine);
    cairo_arc(cr, cx + (i - 2.5) * 14, H - (page == 4 ? 160 : 40), 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// The welcome pages' washes alone: stretched across a page wider than its picture, they
// carry the picture's background out to the page's sides.
void welcomeWash(cairo_t* cr, const Art& a) { wash(cr, a, kWelcomeTint); }
void welcomeWashLast(cairo_t* cr, const Art& a) { wash(cr, a, kWelcomeLastTint); }

void page1(cairo_t* cr, const Art& a) { welcome(cr, a, 1); }
void page2(cairo_t* cr, const Art& a) { welcome(cr, a, 2); }
void page3(cairo_t* cr, const Art& a) { welcome(cr, a, 3); }
void page4(cairo_t* cr, const Art& a) { welcome(cr, a, 4); }

void checkBox(cairo_t* cr, const Art& art, bool checked) {
  const double s = art.width;
  cairo_set_line_width(cr, 1.2);
  if (checked) {
    setColour(cr, kBrand);
    roundedRect(cr, 1, 1, s - 2, s - 2, 3);
    cairo_fill(cr);
    setColour(cr, kWhite);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, s * 0.25, s * 0.52);
    cairo_line_to(cr, s * 0.43, s * 0.7);
    cairo_line_to(cr, s * 0.76, s * 0.32);
    cairo_stroke(cr);
  } else {
    setColour(cr, Rgb{0.6, 0.6, 0.6});
    roundedRect(cr, 1.5, 1.5, s - 3, s - 3, 3);
    cairo_stroke(cr);
  }
}
void joinChecked(cairo_t* cr, const Art& a) { checkBox(cr, a, true); }
void joinUnchecked(cairo_t* cr, const Art& a) { checkBox(cr, a, false); }

// The guide: five steps down the settings, each a numbered card with a settings row drawn.
void teach(cairo_t* cr, const Art& art) {
  const double W = art.width;
  setColour(cr, kWhite);
  cairo_paint(cr);
  static const char* steps[] = {"打开“设置”", "进入“通用”", "选择“键盘”", "添加新键盘：青岚输入法",
                                "打开“允许完全访问”"};
  const double step = art.height / 5;
  for (int i = 0; i < 5; ++i) {
    double y = i * step;
    setColour(cr, i % 2 ? kWhite : kMist);
    cairo_rectangle(cr, 0, y, W, step);
    cairo_fill(cr);
    setColour(cr, kBrand);
    cairo_arc(cr, 40, y + 50, 18, 0, 2 * M_PI);
    cairo_fill(cr);
    char n[2] = {static_cast<char>('1' + i), 0};
    text(cr, n, 40, y + 57, 20, kWhite, true);
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 19);
    setColour(cr, kDeep);
    cairo_move_to(cr, 70, y + 57);
    cairo_show_text(cr, steps[i]);
    // A settings row with a switch or a chevron.
    setColour(cr, kWhite);
    roundedRect(cr, 24, y + 100, W - 48, 54, 8);
    cairo_fill(cr);
    setColour(cr, kLine);
    roundedRect(cr, 24, y + 100, W - 48, 54, 8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    setColour(cr, kGreyKey);
    cairo_rectangle(cr, 44, y + 121, W * 0.35, 12);
    cairo_fill(cr);
    if (i == 4) {
      setColour(cr, Rgb{0.30, 0.85, 0.39});
      roundedRect(cr, W - 100, y + 112, 52, 30, 15);
      cairo_fill(cr);
      setColour(cr, kWhite);
      cairo_arc(cr, W - 63, y + 127, 13, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      setColour(cr, kGreyKey);
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, W - 56, y + 118);
      cairo_line_to(cr, W - 48, y + 127);
      cairo_line_to(cr, W - 56, y + 136);
      cairo_stroke(cr);
    }
    // An arrow down to the next step, short enough to leave blank rows above and below it,
    // where the guide's last screen may begin.
    if (i < 4) {
      setColour(cr, kBrand);
      cairo_set_line_width(cr, 3);
      cairo_move_to(cr, W / 2, y + 216);
      cairo_line_to(cr, W / 2, y + step - 30);
      cairo_stroke(cr);
      cairo_move_to(cr, W / 2 - 10, y + step - 40);
      cairo_line_to(cr, W / 2, y + step - 28);
      cairo_line_to(cr, W / 2 + 10, y + step - 40);
      cairo_stroke(cr);
    }
  }
}

void aboutIcon(cairo_t* cr, const Art& art) { birdIcon(cr, art.width); }

// On a white ground, which the promotion page carries on around the picture wherever the page
// is wider or taller than it.
void promotion(cairo_t* cr, const Art& art) {
  const double W = art.width, H = art.height;
  setColour(cr, kWhite);
  cairo_paint(cr);
  setColour(cr, kWelcomeTint);
  cairo_arc(cr, W / 2, H * 0.36, H * 0.27, 0, 2 * M_PI);
  cairo_fill(cr);
  bird(cr, W / 2, H * 0.36, W * 0.1);
  text(cr, "表情文字，分享解锁", W / 2, H * 0.77, 24, kDeep, true);
  text(cr, "把青岚输入法分享给朋友，解锁全部表情包", W / 2, H * 0.77 + 30, 14, kInk, false);
}

void promoteTitle(cairo_t* cr, const Art& art) {
  text(cr, "青岚推荐", art.width / 2, art.height * 0.72, 18, kBrand, true);
}

void closeIcon(cairo_t* cr, const Art& art) {
  const double s = art.width;
  setColour(cr, kInk);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, s * 0.25, s * 0.25);
  cairo_line_to(cr, s * 0.75, s * 0.75);
  cairo_move_to(cr, s * 0.75, s * 0.25);
  cairo_line_to(cr, s * 0.25, s * 0.75);
  cairo_stroke(cr);
}

#define PAGE_SET(n, fn)                                                     \
  {"page" #n "_4", 320, 480, Style::Custom, kWhite, Glyph::None, fn},       \
      {"page" #n "_5", 320, 568, Style::Custom, kWhite, Glyph::None, fn},   \
      {"page" #n "_6", 375, 667, Style::Custom, kWhite, Glyph::None, fn}, { \
    "page" #n "_6plus", 414, 736, Style::Custom, kWhite, Glyph::None, fn    \
  }

constexpr Art kArt[] = {
    PAGE_SET(1, page1),
    PAGE_SET(2, page2),
    PAGE_SET(3, page3),
    PAGE_SET(4, page4),
    {"welcome_wash", 4, 480, Style::Custom, kWhite, Glyph::None, welcomeWash},
    {"welcome_wash_last", 4, 480, Style::Custom, kWhite, Glyph::None, welcomeWashLast},
    {"join_checked", 18, 18, Style::Custom, kWhite, Glyph::None, joinChecked},
    {"join_unchecked", 18, 18, Style::Custom, kWhite, Glyph::None, joinUnchecked},
    {"teach_pic", 375, 1500, Style::Custom, kWhite, Glyph::None, teach},
    {"about_icon", 100, 100, Style::Custom, kWhite, Glyph::None, aboutIcon},
    {"pavona_add", 375, 320, Style::Custom, kWhite, Glyph::None, promotion},
    {"promote-title", 120, 28, Style::Custom, kWhite, Glyph::None, promoteTitle},
    {"close_icon", 22, 22, Style::Custom, kWhite, Glyph::None, closeIcon},
};

#undef PAGE_SET

}  // namespace

std::span<const Art> appArt() { return kArt; }

}  // namespace pavona::skinart

// Cairo's text and fontconfig keep process-wide caches that they never free; the leak checker
// of sanitised builds would report them when the program ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libfreetype.so\n";
}
