#pragma once

#include <cmath>
#include <iterator>

namespace velmora::tray {

// The sizes and faces the tray draws its item's text in, shared by the
// renderer and the tool that draws the glyphs into the bundle.

// The bar height the content view is laid out for, at one pixel per point.
constexpr int barHeight = 22;
// Every height the wide item and the gauge are drawn at.
constexpr int itemHeights[] = {16, 22, 24, 32, 44};
// Below this height a title row and a figure row no longer both fit legibly.
constexpr int twoRowHeight = barHeight;
// The figures' size when they are the only row, as a share of the height.
constexpr double singleRowFontShare = 0.69;
// waybar shows only the largest picture an item offers, scaled to its icon
// size (16 pixels unless configured): so the wide item's largest picture is a
// form of its own, each figure as large as the single row's, its title small
// above its left edge, and both still read when scaled down that far.
constexpr int largestHeight = itemHeights[std::size(itemHeights) - 1];
constexpr double stackedTitleShare = 0.36;
// Text drawn smaller than this many pixels is drawn bold: regular strokes at
// that size are thinner than a pixel and never lay their colour down in full.
constexpr double boldBelowPixels = 9;
// The characters drawn into the bundle beside the titles' own: every figure's.
constexpr const char figureCharacters[] = "0123456789%-";
// The face and characters of menus Velmora draws itself (in trays that show
// icons but no exported menus): the menu's titles are words and spaces.
constexpr double menuFontPixels = 13;
constexpr const char menuCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ";

// Pixels a point at `height`: two rows scale with the height; a single row
// keeps the columns' width so that its figures stay as large as it allows.
constexpr double contentScale(int height) {
  return height >= twoRowHeight ? static_cast<double>(height) / barHeight : 1.0;
}

struct TextFace {
  double pixels;
  bool bold;
};

// The face a text of `fontSize` points is drawn in at `scale` pixels a point.
inline TextFace textFace(double fontSize, bool bold, double scale) {
  const double pixels = fontSize * scale;
  return {pixels, bold || std::abs(pixels) < boldBelowPixels};
}

// The face of the figures standing alone at a height too small for two rows,
// and of the figures of the largest picture.
inline TextFace singleRowFace(int height) { return textFace(height * singleRowFontShare, true, 1.0); }
// The titles' face in the largest picture: bold, as they are scaled down to a
// few pixels there.
inline TextFace stackedTitleFace(int height) { return {height * stackedTitleShare, true}; }

}  // namespace velmora::tray
