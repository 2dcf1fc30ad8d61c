#include "platform/interface_file/NibClassRegistry.h"

#include "platform/interface_file/NibDecoder.h"

namespace velmora::platform {

namespace {

// A class whose objects are made empty and then filled by the decoder's `decode`.
template <class T, auto decode>
NibClassRegistry::Class decodedClass(NibClassRegistry::Kind kind) {
  NibClassRegistry::Class result;
  result.kind = kind;
  result.initWithCoder = [](const NibDecoder& decoder) -> std::shared_ptr<View> {
    auto object = std::make_shared<T>();
    (decoder.*decode)(*object);
    return object;
  };
  return result;
}

template <class T>
NibClassRegistry::Class plainViewClass() {
  return decodedClass<T, &NibDecoder::decodeView>(NibClassRegistry::Kind::View);
}

}  // namespace

NibClassRegistry NibClassRegistry::standard() {
  NibClassRegistry registry;
  registry.add("View", plainViewClass<View>());
  registry.add("StackView", plainViewClass<StackView>());
  registry.add("TextField", decodedClass<TextField, &NibDecoder::decodeTextField>(Kind::TextField));
  return registry;
}

void NibClassRegistry::add(std::string name, Class objectClass) {
  classes_.insert_or_assign(std::move(name), std::move(objectClass));
}

const NibClassRegistry::Class* NibClassRegistry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

}  // namespace velmora::platform
