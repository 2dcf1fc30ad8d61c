#include "platform/interface_file/InterfaceFileParser.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace velmora::platform {

namespace {

using Json = nlohmann::ordered_json;
using Kind = InterfaceClassRegistry::Kind;

// Deeper trees are refused rather than recursed into.
constexpr int maxDepth = 32;

[[noreturn]] void fail(const std::string& location, const std::string& problem) {
  throw std::runtime_error(location + ": " + problem);
}

bool isViewAttribute(const std::string& name) {
  return name == "class" || name == "id" || name == "frame" || name == "hidden" || name == "subviews" ||
         name == "outlets";
}

bool isTextFieldAttribute(const std::string& name) {
  return name == "text" || name == "textColor" || name == "fontSize" || name == "bold" || name == "alignment";
}

const char* kindName(Kind kind) { return kind == Kind::TextField ? "text field" : "view"; }

class Parser {
 public:
  explicit Parser(const InterfaceClassRegistry& classes) : classes_(classes) {}

  std::vector<ObjectDescription> parse(std::string_view text) {
    Json root;
    try {
      root = Json::parse(text);
    } catch (const Json::parse_error& error) {
      fail("not valid JSON", withoutLibraryPrefix(error.what()));
    }
    if (!root.is_object()) fail("top level", "must be an object with an \"objects\" array");
    for (const auto& [key, value] : root.items()) {
      if (key != "objects") fail("top level", "unknown key \"" + key + "\"");
    }
    const auto objects = root.find("objects");
    if (objects == root.end() || !objects->is_array()) fail("top level", "needs an \"objects\" array");

    std::vector<ObjectDescription> result;
    for (std::size_t i = 0; i < objects->size(); ++i) {
      result.push_back(object((*objects)[i], "objects[" + std::to_string(i) + "]", 1));
    }
    for (const auto& description : result) checkOutlets(description);
    return result;
  }

 private:
  static std::string withoutLibraryPrefix(const std::string& message) {
    const auto end = message.find("] ");
    return end == std::string::npos ? message : message.substr(end + 2);
  }

  ObjectDescription object(const Json& json, std::string location, int depth) {
    if (depth > maxDepth) fail(location, "views nested more than " + std::to_string(maxDepth) + " deep");
    if (!json.is_object()) fail(location, "must be an object");
    ObjectDescription d;
    d.location = std::move(location);

    const auto className = json.find("class");
    if (className == json.end() || !className->is_string()) fail(d.location, "needs a \"class\" text");
    d.className = className->get<std::string>();
    d.objectClass = classes_.find(d.className);
    if (!d.objectClass) fail(d.location, "unknown class \"" + d.className + "\"");
    const Kind kind = d.objectClass->kind;

    for (const auto& [key, value] : json.items()) {
      if (isViewAttribute(key)) continue;
      if (kind == Kind::TextField && isTextFieldAttribute(key)) continue;
      fail(d.location, "\"" + key + "\" is not an attribute of a " + d.className);
    }

    if (const auto id = json.find("id"); id != json.end()) {
      if (!id->is_string() || id->get<std::string>().empty()) fail(d.location, "\"id\" must be a non-empty text");
      d.id = id->get<std::string>();
      if (!kinds_.emplace(d.id, kind).second) fail(d.location, "the id \"" + d.id + "\" is used twice");
      d.location += " (\"" + d.id + "\")";
    }
    if (const auto frame = json.find("frame"); frame != json.end()) d.frame = rect(*frame, d.location);
    d.hidden = optionalBool(json, "hidden", d.location);
    if (kind == Kind::TextField) textAttributes(json, d);

    if (const auto subviews = json.find("subviews"); subviews != json.end()) {
      if (!subviews->is_array()) fail(d.location, "\"subviews\" must be an array");
      for (std::size_t i = 0; i < subviews->size(); ++i) {
        d.subviews.push_back(object((*subviews)[i], d.location + ".subviews[" + std::to_string(i) + "]", depth + 1));
      }
    }
    if (const auto outlets = json.find("outlets"); outlets != json.end()) {
      if (!outlets->is_object()) fail(d.location, "\"outlets\" must be an object of outlet names and ids");
      for (const auto& [name, target] : outlets->items()) {
        if (!target.is_string()) fail(d.location, "outlet \"" + name + "\" must name an id");
        d.outlets.emplace_back(name, target.get<std::string>());
      }
    }
    return d;
  }

  static Rect rect(const Json& json, const std::string& location) {
    const char* problem = "\"frame\" must be [x, y, width, height] with finite numbers and no negative size";
    if (!json.is_array() || json.size() != 4) fail(location, problem);
    double values[4];
    for (std::size_t i = 0; i < 4; ++i) {
      if (!json[i].is_number()) fail(location, problem);
      values[i] = json[i].get<double>();
      if (!std::isfinite(values[i])) fail(location, problem);
    }
    if (values[2] < 0 || values[3] < 0) fail(location, problem);
    return Rect{{values[0], values[1]}, {values[2], values[3]}};
  }

  static std::optional<bool> optionalBool(const Json& json, const char* key, const std::string& location) {
    const auto value = json.find(key);
    if (value == json.end()) return std::nullopt;
    if (!value->is_boolean()) fail(location, "\"" + std::string(key) + "\" must be true or false");
    return value->get<bool>();
  }

  static void textAttributes(const Json& json, ObjectDescription& d) {
    if (const auto text = json.find("text"); text != json.end()) {
      if (!text->is_string()) fail(d.location, "\"text\" must be a text");
      d.text = text->get<std::string>();
    }
    if (const auto color = json.find("textColor"); color != json.end()) {
      d.textColor = namedColor(*color, d.location);
    }
    if (const auto size = json.find("fontSize"); size != json.end()) {
      if (!size->is_number() || !std::isfinite(size->get<double>()) || size->get<double>() <= 0) {
        fail(d.location, "\"fontSize\" must be a positive number");
      }
      d.fontSize = size->get<double>();
    }
    d.bold = optionalBool(json, "bold", d.location);
    if (const auto alignment = json.find("alignment"); alignment != json.end()) {
      const std::string name = alignment->is_string() ? alignment->get<std::string>() : "";
      if (name == "left")
        d.alignment = TextAlignment::Left;
      else if (name == "center")
        d.alignment = TextAlignment::Center;
      else if (name == "right")
        d.alignment = TextAlignment::Right;
      else
        fail(d.location, "\"alignment\" must be \"left\", \"center\" or \"right\"");
    }
  }

  static Color namedColor(const Json& json, const std::string& location) {
    if (json.is_string()) {
      for (Color color : {Color::Label, Color::SystemGreen, Color::SystemOrange, Color::SystemRed}) {
        if (json.get<std::string>() == colorName(color)) return color;
      }
    }
    fail(location, std::string("\"textColor\" must be one of \"") + colorName(Color::Label) + "\", \"" +
                       colorName(Color::SystemGreen) + "\", \"" + colorName(Color::SystemOrange) + "\", \"" +
                       colorName(Color::SystemRed) + "\"");
  }

  void checkOutlets(const ObjectDescription& d) const {
    for (const auto& [name, targetId] : d.outlets) {
      const auto outlet = d.objectClass->outlets.find(name);
      if (outlet == d.objectClass->outlets.end())
        fail(d.location, "a " + d.className + " has no outlet \"" + name + "\"");
      const auto target = kinds_.find(targetId);
      if (target == kinds_.end())
        fail(d.location, "outlet \"" + name + "\" names \"" + targetId + "\", which is not in the file");
      if (outlet->second.targetKind == Kind::TextField && target->second != Kind::TextField) {
        fail(d.location, "outlet \"" + name + "\" needs a " + kindName(Kind::TextField) + ", but \"" + targetId +
                             "\" is a " + kindName(target->second));
      }
    }
    for (const auto& subview : d.subviews) checkOutlets(subview);
  }

  const InterfaceClassRegistry& classes_;
  std::map<std::string, Kind> kinds_;
};

}  // namespace

std::vector<ObjectDescription> parseInterfaceFile(std::string_view text, const InterfaceClassRegistry& classes) {
  return Parser(classes).parse(text);
}

}  // namespace velmora::platform
