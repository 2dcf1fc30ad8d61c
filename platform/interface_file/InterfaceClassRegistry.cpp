#include "platform/interface_file/InterfaceClassRegistry.h"

#include "platform/interface_file/ObjectDecoder.h"

namespace velmora::platform {

namespace {

// A class whose objects are made empty and then filled by the decoder's `decode`.
template <class T, auto decode>
InterfaceClassRegistry::Class decodedClass(InterfaceClassRegistry::Kind kind) {
  InterfaceClassRegistry::Class result;
  result.kind = kind;
  result.make = [](const ObjectDecoder& decoder) -> std::shared_ptr<View> {
    auto object = std::make_shared<T>();
    (decoder.*decode)(*object);
    return object;
  };
  return result;
}

template <class T>
InterfaceClassRegistry::Class plainViewClass() {
  return decodedClass<T, &ObjectDecoder::decodeView>(InterfaceClassRegistry::Kind::View);
}

}  // namespace

InterfaceClassRegistry InterfaceClassRegistry::standard() {
  InterfaceClassRegistry registry;
  registry.add("View", plainViewClass<View>());
  registry.add("StackView", plainViewClass<StackView>());
  registry.add("TextField", decodedClass<TextField, &ObjectDecoder::decodeTextField>(Kind::TextField));
  return registry;
}

void InterfaceClassRegistry::add(std::string name, Class objectClass) {
  classes_.insert_or_assign(std::move(name), std::move(objectClass));
}

const InterfaceClassRegistry::Class* InterfaceClassRegistry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

}  // namespace velmora::platform
