#pragma once

#include <span>

namespace velmora::tray {

// One character as drawn once, at build time, in one face: its metrics in
// pixels as the font gives them with hinted metrics, and its coverage, one
// byte a pixel, placed relative to the pen's pixel.
struct GlyphMask {
  char character;
  double advance;          // whole pixels: metrics are hinted
  double unhintedAdvance;  // for text narrowed to fit its box
  double inkX, inkY, inkWidth, inkHeight;
  int left, top, width, height;
  const unsigned char* coverage;
};

struct GlyphFace {
  double pixels;
  bool bold;
  std::span<const GlyphMask> glyphs;
};

// Every face the item's text is drawn in, generated from the interface file.
extern const std::span<const GlyphFace> glyphFaces;

}  // namespace velmora::tray
