#include "platform/NibClassRegistry.h"

#include "platform/NibDecoder.h"

namespace velmora::platform {

namespace {

template <class T>
NibClassRegistry::Class plainViewClass() {
  NibClassRegistry::Class result;
  result.kind = NibClassRegistry::Kind::View;
  result.initWithCoder = [](const NibDecoder& decoder) -> std::shared_ptr<View> {
    auto view = std::make_shared<T>();
    decoder.decodeView(*view);
    return view;
  };
  return result;
}

NibClassRegistry::Class textFieldClass() {
  NibClassRegistry::Class result;
  result.kind = NibClassRegistry::Kind::TextField;
  result.initWithCoder = [](const NibDecoder& decoder) -> std::shared_ptr<View> {
    auto field = std::make_shared<TextField>();
    decoder.decodeTextField(*field);
    return field;
  };
  return result;
}

}  // namespace

NibClassRegistry NibClassRegistry::standard() {
  NibClassRegistry registry;
  registry.add("View", plainViewClass<View>());
  registry.add("StackView", plainViewClass<StackView>());
  registry.add("TextField", textFieldClass());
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
