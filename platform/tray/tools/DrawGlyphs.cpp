// Draws, once at build time, every glyph the tray's item can show: the
// characters of the interface file's texts and of the figures, in each face
// the renderer uses at the heights it draws, as 8-bit coverage masks with
// their metrics, written out as a C++ source for the tray. The tray then
// composes its pixmaps from these masks and needs no font machinery at run
// time.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tray/TextFaces.h"

namespace {

using velmora::tray::TextFace;

struct Field {
  double fontSize;
  bool bold;
};

// Every text field below `node`: its size and weight, and its text's characters.
void collectFields(const nlohmann::json& node, std::vector<Field>& fields, std::set<char>& characters) {
  if (node.is_object()) {
    if (node.value("class", "") == "TextField") {
      fields.push_back({node.value("fontSize", 9.0), node.value("bold", false)});
      for (char c : node.value("text", std::string())) characters.insert(c);
    }
    for (const auto& [key, value] : node.items()) collectFields(value, fields, characters);
  } else if (node.is_array()) {
    for (const auto& value : node) collectFields(value, fields, characters);
  }
}

bool sameFace(const TextFace& a, const TextFace& b) { return std::abs(a.pixels - b.pixels) < 1e-9 && a.bold == b.bold; }

// Every face the renderer draws in, each once.
std::vector<TextFace> facesOf(const std::vector<Field>& fields) {
  std::vector<TextFace> faces;
  const auto add = [&](TextFace face) {
    for (const TextFace& known : faces)
      if (sameFace(known, face)) return;
    faces.push_back(face);
  };
  for (int height : velmora::tray::itemHeights) {
    if (height == velmora::tray::largestHeight) {
      add(velmora::tray::singleRowFace(height));
      add(velmora::tray::stackedTitleFace(height));
      continue;
    }
    if (height < velmora::tray::twoRowHeight) {
      add(velmora::tray::singleRowFace(height));
      continue;
    }
    for (const Field& field : fields)
      add(velmora::tray::textFace(field.fontSize, field.bold, velmora::tray::contentScale(height)));
  }
  add({velmora::tray::menuFontPixels, false});
  return faces;
}

cairo_scaled_font_t* scaledFont(const TextFace& face, bool hintMetrics) {
  cairo_font_face_t* fontFace = cairo_toy_font_face_create(
      "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, face.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, face.pixels, face.pixels);
  cairo_matrix_init_identity(&identity);
  // Grey antialiasing: subpixel fringes would tint the figures on a panel of any colour.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, hintMetrics ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(fontFace, &size, &identity, options);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(fontFace);
  return font;
}

struct Drawn {
  cairo_text_extents_t extents;
  double unhintedAdvance;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<unsigned char> coverage;
};

// One character drawn with its pen on a whole pixel, cropped to its ink.
Drawn draw(const TextFace& face, char character) {
  const char text[] = {character, 0};
  Drawn drawn;
  cairo_scaled_font_t* unhinted = scaledFont(face, false);
  cairo_text_extents_t plain;
  cairo_scaled_font_text_extents(unhinted, text, &plain);
  drawn.unhintedAdvance = plain.x_advance;
  cairo_scaled_font_destroy(unhinted);

  cairo_scaled_font_t* font = scaledFont(face, true);
  cairo_scaled_font_text_extents(font, text, &drawn.extents);
  const int margin = 4;
  const int origin = static_cast<int>(std::ceil(face.pixels)) + margin;
  const int side = 2 * origin;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_scaled_font(cr, font);
  cairo_move_to(cr, origin, origin);
  cairo_show_text(cr, text);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int x0 = side, y0 = side, x1 = -1, y1 = -1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (data[y * stride + x]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 >= 0) {
    drawn.left = x0 - origin, drawn.top = y0 - origin, drawn.width = x1 - x0 + 1, drawn.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) drawn.coverage.push_back(data[y * stride + x]);
  }
  cairo_surface_destroy(surface);
  cairo_scaled_font_destroy(font);
  return drawn;
}

std::string number(double value) {
  std::ostringstream out;
  out << std::setprecision(17) << value;
  return out.str();
}

std::string source(const std::vector<TextFace>& faces, const std::set<char>& characters) {
  std::ostringstream out, masks, tables;
  out << "// Drawn by velmora_draw_glyphs at build time; do not edit.\n"
         "#include \"platform/tray/GlyphMasks.h\"\n\nnamespace velmora::tray {\nnamespace {\n\n";
  tables << "const GlyphFace faces[] = {\n";
  for (std::size_t f = 0; f < faces.size(); ++f) {
    std::ostringstream glyphs;
    glyphs << "const GlyphMask face" << f << "[] = {\n";
    for (char character : characters) {
      const Drawn drawn = draw(faces[f], character);
      const std::string name = "mask" + std::to_string(f) + "_" + std::to_string(static_cast<int>(character));
      masks << "const unsigned char " << name << "[] = {";
      for (std::size_t i = 0; i < drawn.coverage.size(); ++i)
        masks << (i == 0 ? "" : ",") << (i % 24 ? "" : "\n ") << int(drawn.coverage[i]);
      if (drawn.coverage.empty()) masks << "0";
      masks << "};\n";
      glyphs << "    {" << int(character) << ", " << number(drawn.extents.x_advance) << ", "
             << number(drawn.unhintedAdvance) << ", " << number(drawn.extents.x_bearing) << ", "
             << number(drawn.extents.y_bearing) << ", " << number(drawn.extents.width) << ", "
             << number(drawn.extents.height) << ", " << drawn.left << ", " << drawn.top << ", " << drawn.width << ", "
             << drawn.height << ", " << name << "},\n";
    }
    glyphs << "};\n";
    masks << glyphs.str();
    tables << "    {" << number(faces[f].pixels) << ", " << (faces[f].bold ? "true" : "false") << ", face" << f
           << "},\n";
  }
  tables << "};\n";
  out << masks.str() << "\n"
      << tables.str() << "\n}  // namespace\n\nconst std::span<const GlyphFace> glyphFaces = faces;\n\n"
      << "}  // namespace velmora::tray\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INTERFACE_FILE OUTPUT_SOURCE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  const nlohmann::json interface = nlohmann::json::parse(in, nullptr, false);
  if (interface.is_discarded()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<Field> fields;
  std::set<char> characters(std::begin(velmora::tray::figureCharacters), std::end(velmora::tray::figureCharacters) - 1);
  collectFields(interface, fields, characters);
  characters.erase(' ');
  characters.insert(std::begin(velmora::tray::menuCharacters), std::end(velmora::tray::menuCharacters) - 1);
  const std::string text = source(facesOf(fields), characters);
  cairo_debug_reset_static_data();
  FcFini();
  std::ofstream out(argv[2]);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
