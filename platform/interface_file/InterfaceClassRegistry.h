#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/view/View.h"

namespace velmora::platform {

class ObjectDecoder;

// The classes an interface file may name, each with its decoding initialiser,
// the outlets it can be connected through and the step it runs once every
// outlet in the file is connected.
class InterfaceClassRegistry {
 public:
  // Which attributes a class decodes, and what an outlet of that type accepts.
  enum class Kind { View, TextField };

  struct Outlet {
    Kind targetKind = Kind::View;
    std::function<void(View& owner, const std::shared_ptr<View>& target)> connect;
  };

  struct Class {
    Kind kind = Kind::View;
    // Makes the object and decodes its attributes and subviews; nothing when it cannot.
    std::function<std::shared_ptr<View>(const ObjectDecoder&)> make;
    std::map<std::string, Outlet, std::less<>> outlets;
    // Runs after all outlets of the file are connected; may be empty.
    std::function<void(View&)> afterOutletsConnected;
  };

  // "View", "StackView" and "TextField".
  static InterfaceClassRegistry standard();

  // Adds or replaces the class called `name`.
  void add(std::string name, Class objectClass);
  const Class* find(std::string_view name) const;

  // An outlet that hands its target to `setter` of an `Owner`; targets of the
  // wrong type arrive as nothing.
  template <class Owner, class Target>
  static Outlet outlet(void (Owner::*setter)(std::shared_ptr<Target>)) {
    static_assert(std::is_base_of_v<View, Target>);
    Outlet result;
    result.targetKind = std::is_base_of_v<TextField, Target> ? Kind::TextField : Kind::View;
    result.connect = [setter](View& owner, const std::shared_ptr<View>& target) {
      if (auto* typedOwner = dynamic_cast<Owner*>(&owner))
        (typedOwner->*setter)(std::dynamic_pointer_cast<Target>(target));
    };
    return result;
  }

 private:
  std::map<std::string, Class, std::less<>> classes_;
};

}  // namespace velmora::platform
