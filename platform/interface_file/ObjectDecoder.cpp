#include "platform/interface_file/ObjectDecoder.h"

namespace velmora::platform {

void ObjectDecoder::decodeView(View& view) const {
  if (description_.frame) view.setFrame(*description_.frame);
  if (description_.hidden) view.setHidden(*description_.hidden);
  for (const auto& subview : description_.subviews) view.addSubview(makeSubview_(subview));
}

void ObjectDecoder::decodeTextField(TextField& field) const {
  decodeView(field);
  if (description_.text) field.setStringValue(*description_.text);
  if (description_.textColor) field.setTextColor(*description_.textColor);
  if (description_.fontSize) field.setFontSize(*description_.fontSize);
  if (description_.bold) field.setBold(*description_.bold);
  if (description_.alignment) field.setAlignment(*description_.alignment);
}

}  // namespace velmora::platform
