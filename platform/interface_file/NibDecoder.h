#pragma once

#include <functional>
#include <memory>

#include "platform/interface_file/NibObjectDescription.h"
#include "platform/view/View.h"

namespace velmora::platform {

// What a decoding initialiser reads one object of an interface file through.
class NibDecoder {
 public:
  using SubviewMaker = std::function<std::shared_ptr<View>(const NibObjectDescription&)>;

  NibDecoder(const NibObjectDescription& description, SubviewMaker makeSubview)
      : description_(description), makeSubview_(std::move(makeSubview)) {}

  // The frame, the hidden flag and the subviews, each subview made in turn.
  void decodeView(View& view) const;
  // Everything decodeView reads, then the text, its colour, size, weight and alignment.
  void decodeTextField(TextField& field) const;

 private:
  const NibObjectDescription& description_;
  SubviewMaker makeSubview_;
};

}  // namespace velmora::platform
