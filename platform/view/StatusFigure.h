#pragma once

#include <cmath>
#include <string>

#include "platform/view/Color.h"

namespace velmora::platform {

// One figure of a status item as numbers beside its texts, for front ends that
// draw it in a form of their own (a gauge, a label, a tool tip): they need not
// know what the figure measures, nor read its text back.
struct StatusFigure {
  std::string title;     // as drawn above the figure ("CPU")
  std::string text;      // as drawn ("53%", or "--" when there is no figure)
  float fraction = NAN;  // the share the text shows; NaN when there is none
  Color color = Color::Label;
  bool shown = false;
  // What the figure is made of, in a line of its own for a tool tip; empty
  // when there is nothing to tell beyond the title and text.
  std::string detail;
  // The widest text the figure takes ("100%"), so a label can keep its room
  // whatever the figure reads; empty when it has no such bound.
  std::string widest;
  // The figure in words for a screen reader ("processor 53 percent").
  std::string spoken;
  bool operator==(const StatusFigure& other) const {
    const bool sameFraction = fraction == other.fraction || (std::isnan(fraction) && std::isnan(other.fraction));
    return title == other.title && text == other.text && sameFraction && color == other.color && shown == other.shown &&
           detail == other.detail && widest == other.widest && spoken == other.spoken;
  }
};

}  // namespace velmora::platform
