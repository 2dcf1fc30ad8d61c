#pragma once

#include <functional>
#include <memory>

#include "platform/interface_file/ObjectDescription.h"
#include "platform/view/View.h"

namespace velmora::platform {

// What a decoding initialiser reads one object of an interface file through.
class ObjectDecoder {
 public:
  using SubviewMaker = std::function<std::shared_ptr<View>(const ObjectDescription&)>;

  ObjectDecoder(const ObjectDescription& description, SubviewMaker makeSubview)
      : description_(description), makeSubview_(std::move(makeSubview)) {}

  // The frame, the hidden flag and the subviews, each subview made in turn.
  void decodeView(View& view) const;
  // Everything decodeView reads, then the text, its colour, size, weight and alignment.
  void decodeTextField(TextField& field) const;

 private:
  const ObjectDescription& description_;
  SubviewMaker makeSubview_;
};

}  // namespace velmora::platform
