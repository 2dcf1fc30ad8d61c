#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/interface_file/InterfaceFile.h"
#include "platform/interface_file/ObjectDecoder.h"
#include "tests/fakes/ResourceFolder.h"

using namespace velmora::platform;
using velmora::testing::ResourceFolder;

namespace {

// A view with two outlets that records when it is made, connected and finished.
class Holder : public View {
 public:
  explicit Holder(std::vector<std::string>& log) : log_(log) {}
  void setBox(std::shared_ptr<View> box) {
    box_ = box;
    log_.push_back("connect box of " + name);
  }
  void setLabel(std::shared_ptr<TextField> label) {
    label_ = label;
    log_.push_back("connect label of " + name);
  }
  void awake() { log_.push_back("awake " + name + (box_.lock() && label_.lock() ? " connected" : " unconnected")); }

  std::string name;
  std::weak_ptr<View> box_;
  std::weak_ptr<TextField> label_;

 private:
  std::vector<std::string>& log_;
};

InterfaceClassRegistry withHolder(std::vector<std::string>& log) {
  InterfaceClassRegistry classes = InterfaceClassRegistry::standard();
  InterfaceClassRegistry::Class holder;
  holder.make = [&log](const ObjectDecoder& decoder) -> std::shared_ptr<View> {
    auto view = std::make_shared<Holder>(log);
    decoder.decodeView(*view);
    view->name = "holder" + std::to_string(log.size());
    log.push_back("init " + view->name + " with " + std::to_string(view->subviews().size()) + " subviews");
    return view;
  };
  holder.outlets = {{"box", InterfaceClassRegistry::outlet(&Holder::setBox)},
                    {"label", InterfaceClassRegistry::outlet(&Holder::setLabel)}};
  holder.afterOutletsConnected = [](View& view) { static_cast<Holder&>(view).awake(); };
  classes.add("Holder", holder);
  return classes;
}

struct Load {
  std::optional<std::vector<std::shared_ptr<View>>> objects;
  std::string errors;
};

Load load(const ResourceFolder& folder, const InterfaceClassRegistry& classes, const char* name = "Tree") {
  ::testing::internal::CaptureStderr();
  Load result{loadInterfaceFile(folder.bundle, name, classes), ""};
  result.errors = ::testing::internal::GetCapturedStderr();
  return result;
}

TEST(InterfaceFile, DecodesEveryAttributeAndTheTreeInFileOrder) {
  ResourceFolder folder;
  folder.write("Tree.json", R"({"objects": [
    {"class": "StackView", "frame": [1, 2, 84, 22], "subviews": [
      {"class": "View", "frame": [0, 0, 28, 22], "hidden": true},
      {"class": "TextField", "frame": [0, 3, 20, 10], "text": "MEM", "textColor": "systemOrange",
       "fontSize": 7.5, "bold": true, "alignment": "right"},
      {"class": "TextField", "frame": [0, 0, 30, 12]}
    ]},
    {"class": "View"}
  ]})");
  const Load loaded = load(folder, InterfaceClassRegistry::standard());
  ASSERT_TRUE(loaded.objects) << loaded.errors;
  EXPECT_EQ(loaded.errors, "");
  ASSERT_EQ(loaded.objects->size(), 2u);

  auto stack = std::dynamic_pointer_cast<StackView>(loaded.objects->at(0));
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->frame(), (Rect{{1, 2}, {84, 22}}));
  ASSERT_EQ(stack->subviews().size(), 3u);
  EXPECT_TRUE(stack->subviews()[0]->isHidden());
  EXPECT_FALSE(std::dynamic_pointer_cast<TextField>(stack->subviews()[0]));

  auto field = std::dynamic_pointer_cast<TextField>(stack->subviews()[1]);
  ASSERT_TRUE(field);
  // The hidden first subview takes no room, so the field starts at x = 0.
  EXPECT_EQ(field->frame(), (Rect{{0, 3}, {20, 10}}));
  EXPECT_EQ(field->stringValue(), "MEM");
  EXPECT_EQ(field->textColor(), Color::SystemOrange);
  EXPECT_EQ(field->fontSize(), 7.5);
  EXPECT_TRUE(field->isBold());
  EXPECT_EQ(field->alignment(), TextAlignment::Right);
  EXPECT_EQ(stack->subviews()[2]->frame().origin.x, 20);
  EXPECT_EQ(field->superview(), stack.get());

  // Attributes the file leaves out keep the platform's defaults.
  auto plain = std::dynamic_pointer_cast<TextField>(stack->subviews()[2]);
  ASSERT_TRUE(plain);
  const TextField defaults;
  EXPECT_EQ(plain->stringValue(), defaults.stringValue());
  EXPECT_EQ(plain->textColor(), defaults.textColor());
  EXPECT_EQ(plain->fontSize(), defaults.fontSize());
  EXPECT_EQ(plain->alignment(), defaults.alignment());
  EXPECT_FALSE(loaded.objects->at(1)->isHidden());
}

TEST(InterfaceFile, MakesEverythingThenConnectsThenFinishes) {
  ResourceFolder folder;
  folder.write("Tree.json", R"({"objects": [
    {"class": "Holder", "id": "first", "subviews": [{"class": "TextField", "id": "firstLabel"}],
     "outlets": {"label": "firstLabel", "box": "second"}},
    {"class": "Holder", "id": "second", "subviews": [{"class": "View", "id": "box"}],
     "outlets": {"box": "box", "label": "firstLabel"}}
  ]})");
  std::vector<std::string> log;
  const InterfaceClassRegistry classes = withHolder(log);
  const Load loaded = load(folder, classes);
  ASSERT_TRUE(loaded.objects) << loaded.errors;
  const std::vector<std::string> expected = {
      "init holder0 with 1 subviews", "init holder1 with 1 subviews", "connect label of holder0",
      "connect box of holder0",       "connect box of holder1",       "connect label of holder1",
      "awake holder0 connected",      "awake holder1 connected",
  };
  EXPECT_EQ(log, expected);

  auto first = std::dynamic_pointer_cast<Holder>(loaded.objects->at(0));
  auto second = std::dynamic_pointer_cast<Holder>(loaded.objects->at(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->box_.lock(), second);
  EXPECT_EQ(first->label_.lock(), first->subviews()[0]);
  EXPECT_EQ(second->box_.lock(), second->subviews()[0]);
  // Outlets may reach across the tree; they never own their targets.
  EXPECT_EQ(second->label_.lock(), first->subviews()[0]);
  EXPECT_EQ(second.use_count(), 2);
}

TEST(InterfaceFile, AnEmptyListIsAListWithoutObjects) {
  ResourceFolder folder;
  folder.write("Tree.json", R"({"objects": []})");
  const Load loaded = load(folder, InterfaceClassRegistry::standard());
  ASSERT_TRUE(loaded.objects);
  EXPECT_TRUE(loaded.objects->empty());
  EXPECT_EQ(loaded.errors, "");
}

TEST(InterfaceFile, FaultyFilesGiveNothingAndOneLineNamingFileAndFault) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"objects": [{"class": "View"})", "not valid JSON: parse error at line 1"},
      {"", "not valid JSON"},
      {R"([])", "top level: must be an object"},
      {R"({})", "needs an \"objects\" array"},
      {R"({"objects": {}})", "needs an \"objects\" array"},
      {R"({"objects": [], "extra": 1})", "unknown key \"extra\""},
      {R"({"objects": [3]})", "objects[0]: must be an object"},
      {R"({"objects": [{"frame": [0, 0, 1, 1]}]})", "objects[0]: needs a \"class\" text"},
      {R"({"objects": [{"class": "Label"}]})", "objects[0]: unknown class \"Label\""},
      {R"({"objects": [{"class": "View", "subviews": [{"class": "Button"}]}]})",
       "objects[0].subviews[0]: unknown class \"Button\""},
      {R"({"objects": [{"class": "View", "frame": [0, 0, 28]}]})", "\"frame\" must be [x, y, width, height]"},
      {R"({"objects": [{"class": "View", "frame": [0, 0, "28", 22]}]})", "\"frame\" must be [x, y, width, height]"},
      {R"({"objects": [{"class": "View", "frame": [0, 0, -1, 22]}]})", "no negative size"},
      {R"({"objects": [{"class": "View", "hidden": "yes"}]})", "\"hidden\" must be true or false"},
      {R"({"objects": [{"class": "View", "subviews": {}}]})", "\"subviews\" must be an array"},
      {R"({"objects": [{"class": "View", "text": "CPU"}]})", "\"text\" is not an attribute of a View"},
      {R"({"objects": [{"class": "TextField", "frme": [0, 0, 1, 1]}]})", "\"frme\" is not an attribute of a TextField"},
      {R"({"objects": [{"class": "TextField", "text": 5}]})", "\"text\" must be a text"},
      {R"({"objects": [{"class": "TextField", "textColor": "purple"}]})", "\"textColor\" must be one of \"label\""},
      {R"({"objects": [{"class": "TextField", "fontSize": 0}]})", "\"fontSize\" must be a positive number"},
      {R"({"objects": [{"class": "TextField", "bold": 1}]})", "\"bold\" must be true or false"},
      {R"({"objects": [{"class": "TextField", "alignment": "middle"}]})", "\"alignment\" must be"},
      {R"({"objects": [{"class": "View", "id": ""}]})", "\"id\" must be a non-empty text"},
      {R"({"objects": [{"class": "View", "id": "a"}, {"class": "View", "id": "a"}]})",
       "objects[1]: the id \"a\" is used twice"},
      {R"({"objects": [{"class": "Holder", "id": "h", "outlets": {"box": "nowhere"}}]})",
       "objects[0] (\"h\"): outlet \"box\" names \"nowhere\", which is not in the file"},
      {R"({"objects": [{"class": "Holder", "outlets": {"lid": "h"}}, {"class": "View", "id": "h"}]})",
       "a Holder has no outlet \"lid\""},
      {R"({"objects": [{"class": "View", "outlets": {"box": "h"}}, {"class": "View", "id": "h"}]})",
       "a View has no outlet \"box\""},
      {R"({"objects": [{"class": "Holder", "outlets": {"label": "h"}}, {"class": "View", "id": "h"}]})",
       "outlet \"label\" needs a text field, but \"h\" is a view"},
      {R"({"objects": [{"class": "Holder", "outlets": {"box": 3}}]})", "outlet \"box\" must name an id"},
      {R"({"objects": [{"class": "Holder", "outlets": []}]})", "\"outlets\" must be an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ResourceFolder folder;
    folder.write("Tree.json", c.text);
    std::vector<std::string> log;
    const InterfaceClassRegistry classes = withHolder(log);
    const Load loaded = load(folder, classes);
    EXPECT_FALSE(loaded.objects);
    // Nothing is made from a file with a fault anywhere in it.
    EXPECT_TRUE(log.empty());
    const std::string path = (folder.path() / "Tree.json").string();
    EXPECT_EQ(loaded.errors.find("velmora: interface file \"" + path + "\": "), 0u) << loaded.errors;
    EXPECT_NE(loaded.errors.find(c.fault), std::string::npos) << loaded.errors;
    EXPECT_EQ(std::count(loaded.errors.begin(), loaded.errors.end(), '\n'), 1) << loaded.errors;
  }
}

TEST(InterfaceFile, DeepNestingIsRefusedNotRecursedInto) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < 10000; ++i) text += R"({"class": "View", "subviews": [)";
  for (int i = 0; i < 10000; ++i) text += "]}";
  text += "]}";
  ResourceFolder folder;
  folder.write("Tree.json", text);
  const Load loaded = load(folder, InterfaceClassRegistry::standard());
  EXPECT_FALSE(loaded.objects);
  EXPECT_NE(loaded.errors.find("nested more than"), std::string::npos) << loaded.errors.substr(0, 300);
}

TEST(InterfaceFile, MissingOrUnreadableFilesGiveNothing) {
  ResourceFolder folder;
  std::filesystem::create_directory(folder.path() / "Folder.json");
  struct Case {
    const char* name;
    const char* fault;
  };
  const Case cases[] = {
      {"Absent", "cannot be opened: No such file or directory"},
      {"Folder", "cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Load loaded = load(folder, InterfaceClassRegistry::standard(), c.name);
    EXPECT_FALSE(loaded.objects);
    EXPECT_NE(loaded.errors.find((folder.path() / (std::string(c.name) + ".json")).string()), std::string::npos);
    EXPECT_NE(loaded.errors.find(c.fault), std::string::npos) << loaded.errors;
  }
}

}  // namespace
