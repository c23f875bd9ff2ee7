#include "platform/TextLayout.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pavona::platform {
namespace {

// One family for all text; fontconfig falls back to the emoji font for what it lacks. Naming the
// emoji font in the description as well would let it draw digits, '#' and '*' (it holds them
// for keycaps), as wide as pictures.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

std::string valid(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(repaired);
  g_free(repaired);
  return out;
}

guint16 channel(double v) { return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535); }

// The measuring context: pango objects are not thread-safe, so one lock guards it. Plain
// texts are remembered: layouts measure the same words again and again.
struct Measuring {
  std::mutex lock;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  std::unordered_map<std::string, Size> plain;
};

constexpr size_t kRemembered = 20000;

// The key of a text of one run without attributes of its own; empty for any other text.
std::string plainKey(const AttributedString& text, const Font& font) {
  if (text.runs().size() != 1 || !(text.paragraphStyle() == ParagraphStyle{})) return {};
  const TextRun& run = text.runs().front();
  if (run.font || run.underline) return {};
  return font.name + '\0' + std::to_string(font.pointSize) + (font.bold ? "b" : "r") + '\0' +
         run.text;
}

Measuring& measuring() {
  // Never freed: fontconfig and pango keep their caches for the process anyway.
  static Measuring* m = [] {
    auto* made = new Measuring;
    made->map = pango_cairo_font_map_new();
    made->context = pango_font_map_create_context(made->map);
    TextLayout::prepare(made->context);
    return made;
  }();
  return *m;
}

}  // namespace

void TextLayout::prepare(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

PangoFontDescription* TextLayout::describe(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, kFontFamily);
  pango_font_description_set_absolute_size(d, std::max(font.pointSize, 0.0) * PANGO_SCALE);
  PangoWeight w = PANGO_WEIGHT_NORMAL;
  if (font.bold || font.name.find("Bold") != std::string::npos)
    w = PANGO_WEIGHT_BOLD;
  else if (font.name.find("Light") != std::string::npos)
    w = PANGO_WEIGHT_LIGHT;
  pango_font_description_set_weight(d, w);
  return d;
}

TextLayout::TextLayout(PangoContext* context, const AttributedString& text, const Font& font,
                       const Color& color)
    : layout_(pango_layout_new(context)) {
  std::string all;
  PangoAttrList* attrs = pango_attr_list_new();
  for (const auto& run : text.runs()) {
    const auto start = static_cast<guint>(all.size());
    all += valid(run.text);
    const auto end = static_cast<guint>(all.size());
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attrs, a);
    };
    const Color c = run.color.value_or(color);
    add(pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)));
    add(pango_attr_foreground_alpha_new(channel(c.alpha)));
    if (run.font) {
      PangoFontDescription* rd = describe(*run.font);
      add(pango_attr_font_desc_new(rd));
      pango_font_description_free(rd);
    }
    if (run.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  const ParagraphStyle& paragraph = text.paragraphStyle();
  if (paragraph.kerning != 0) {
    PangoAttribute* a =
        pango_attr_letter_spacing_new(static_cast<int>(paragraph.kerning * PANGO_SCALE));
    a->start_index = 0;
    a->end_index = static_cast<guint>(all.size());
    pango_attr_list_insert(attrs, a);
  }
  if (paragraph.lineSpacing != 0) {
    pango_layout_set_spacing(layout_, static_cast<int>(paragraph.lineSpacing * PANGO_SCALE));
  }
  pango_layout_set_text(layout_, all.c_str(), static_cast<int>(all.size()));
  PangoFontDescription* desc = describe(font);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);
  pango_layout_set_attributes(layout_, attrs);
  pango_attr_list_unref(attrs);
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

Size TextLayout::size() const {
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

Size TextLayout::measure(const AttributedString& text, const Font& font) {
  Measuring& m = measuring();
  const std::string key = plainKey(text, font);
  std::lock_guard guard(m.lock);
  if (!key.empty()) {
    if (auto it = m.plain.find(key); it != m.plain.end()) return it->second;
  }
  TextLayout layout(m.context, text, font);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  const Size size = layout.size();
  if (!key.empty()) {
    if (m.plain.size() >= kRemembered) m.plain.clear();
    m.plain.emplace(key, size);
  }
  return size;
}

TextLayout::Metrics TextLayout::metrics(const Font& font) {
  Measuring& m = measuring();
  std::lock_guard guard(m.lock);
  TextLayout layout(m.context, AttributedString("x"), font);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout.get(), &ink, &logical);
  const double baseline =
      static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
  return {baseline, static_cast<double>(logical.height) / PANGO_SCALE - baseline,
          static_cast<double>(ink.height) / PANGO_SCALE};
}

}  // namespace pavona::platform

// Fontconfig, pango and cairo keep process-wide caches that they never free; the leak
// checker of sanitised builds would report them at exit of every program that sets text. The
// network threads end after OpenSSL's own clean-up at exit, so their per-thread error state
// is never freed either.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-"
         "1.0.so\n"
         "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\nleak:"
         "libfreetype.so\nleak:libcrypto.so\n";
}
