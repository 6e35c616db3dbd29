// The standard controls and the form through the save the developer environment makes
// (ObjectStore::SaveModule of a text module, the text object writer): every property
// set in the module's Code block reads back the same from the saved file, whether the
// form was shown before the save or not, and the file read (and shown) and saved again
// is the same text at every save.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controlkit.h"

namespace {

using namespace controlkit;

// A control of class cls (or the form itself for "") and the properties a Code block
// sets on it; Move's twips are no whole pixels (500 twips are 33.3 pixels). A property
// named from "RtForm." on is set as named (the form's, or an object the form holds:
// see holds); a value from "RtForm." on is an object, read back as the same object.
struct ControlCase {
  const char* cls;
  std::vector<std::pair<const char*, const char*>> properties;  // name, Basic value
  // Shown, a combo box's height is its edit field's (the system's), not the one set.
  enum Place { kAsSet, kSystemHeight } shownPlace = kAsSet;
  const char* holds = "";  // more members of the form's Type block
};

const char kMove[] = "120, 250, 1000, 500";
const char kFont[] = "  Type F From Font\n  End Type\n";

const ControlCase kControlCases[] = {
    {"Button", {{"Caption", "\"Go\""}, {"Ctrl3d", "False"}, {"Enabled", "False"}, {"TabStop", "False"},
                {"BackColor", "&H80FF"}, {"ForeColor", "&HFF0000"}, {"MousePointer", "11"},
                {"DragMode", "1"}, {"DataField", "\"City\""}, {"TabGroup", "True"}}},
    {"Button", {{"Caption", "\"OK\""}, {"RtForm.DefaultButton", "RtForm.C"}}},
    {"Button", {{"Caption", "\"Cancel\""}, {"RtForm.CancelButton", "RtForm.C"}}},
    {"Button",
     {{"RtForm.F.FaceName", "\"Courier New\""}, {"RtForm.F.Size", "14"}, {"RtForm.F.Bold", "True"},
      {"RtForm.F.Italic", "True"}, {"Font", "RtForm.F"}},
     ControlCase::kAsSet,
     kFont},
    {"Label", {{"Caption", "\"Name:\""}, {"BorderStyle", "1"}, {"Alignment", "2"}, {"WordWrap", "False"},
               {"Ctrl3d", "False"}}},
    {"Label", {{"Text", "\"Set as text\""}}},
    {"TextBox", {{"Text", "\"typed text\""}, {"BorderStyle", "1"}}},
    {"TextBox", {{"Text", "\"two\""}, {"BorderStyle", "0"}, {"MultiLine", "True"}, {"ScrollBars", "2"},
                 {"ReadOnly", "True"}, {"MaxLength", "20"}, {"Alignment", "1"}}},
    {"TextBox", {{"Caption", "\"as caption\""}, {"WordWrap", "False"}}},
    {"CheckBox", {{"Caption", "\"Keep\""}, {"Value", "1"}, {"Ctrl3d", "False"}}},
    {"OptionButton", {{"Caption", "\"One\""}, {"Value", "True"}}},
    {"Frame", {{"Caption", "\"Group\""}, {"Ctrl3d", "False"}}},
    {"ScrollBar", {{"Min", "5"}, {"Max", "50"}, {"Value", "30"}, {"SmallChange", "2"}, {"LargeChange", "20"},
                   {"Orientation", "1"}}},
    {"Gauge", {{"Min", "1"}, {"Max", "200"}, {"Value", "150"}, {"Orientation", "1"}, {"LEDStep", "7"},
               {"Margin", "3"}, {"BarColor", "&HFF"}}},
    // Shown, a list box is made a pixel inside its place and to whole lines: its place stays.
    {"ListBox", {{"Sorted", "True"}, {"Ctrl3d", "False"}}},
    {"ListBox", {{"MultiSelect", "2"}}},
    {"ListBox", {{"MultiSelect", "1"}, {"Sorted", "True"}}},
    {"ComboBox", {{"Style", "0"}, {"Sorted", "True"}, {"DropHeight", "2000"}, {"Text", "\"typed\""}}, ControlCase::kSystemHeight},
    {"ComboBox", {{"Style", "2"}}, ControlCase::kSystemHeight},
    {"FileListBox", {{"Filter", "\"*.txt\""}, {"ShowDirs", "True"}, {"ShowDrives", "True"}}},
    {"FileListBox", {{"MultiSelect", "2"}}},
    {"FileComboBox", {{"Filter", "\"*.ini\""}, {"ShowFiles", "False"}, {"ShowDirs", "True"}}, ControlCase::kSystemHeight},
    {"", {{"Caption", "\"Whole form\""}, {"BackColor", "&H80FF"}, {"KeyPreview", "True"}, {"BorderStyle", "1"},
          {"MaxButton", "False"}, {"MinButton", "False"}, {"DrawColor", "&HFF"}, {"DrawWidth", "3"},
          {"FillColor", "&HFF00"}, {"BevelWidth", "2"}, {"BorderWidth", "4"}, {"MousePointer", "2"}}},
    {"", {{"ControlBox", "False"}, {"FileDrop", "True"}, {"ScaleMode", "3"}}},
    {"", {{"ScaleLeft", "-10"}, {"ScaleTop", "5"}, {"ScaleWidth", "250"}, {"ScaleHeight", "-120"}}},
    {"", {{"RtForm.F.FaceName", "\"Times New Roman\""}, {"RtForm.F.Size", "11"}, {"RtForm.F.Underline", "True"},
          {"Font", "RtForm.F"}},
     ControlCase::kAsSet,
     kFont},
    // A list box on a form of a scale of its own, its place in that scale.
    {"ListBox", {{"RtForm.ScaleMode", "3"}, {"Sorted", "True"}}},
};

// The Basic name of a property of the case (see ControlCase).
std::string Target(const ControlCase& c, const char* property) {
  if (std::string(property).rfind("RtForm.", 0) == 0) return property;
  return std::string(*c.cls ? "RtForm.C." : "RtForm.") + property;
}

std::string Module(const ControlCase& c) {
  std::string text =
      "Begin Code\n  ModuleManager.PublishObjectDLL(\"oviui1\")\n  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
      "End Code\n\nType RtForm From Form\n";
  text += c.holds;
  if (*c.cls) text += std::string("  Type C From ") + c.cls + "\n  End Type\n";
  text += "End Type\n\nBegin Code\n";
  // The place first, as a save writes it: a form's scale is held against the client
  // area the form's size gives.
  text += std::string("  ") + (*c.cls ? "RtForm.C" : "RtForm") + ".Move " +
          (*c.cls ? kMove : "300, 450, 7210, 5410") + "\n";
  for (const auto& p : c.properties) text += "  " + Target(c, p.first) + " = " + p.second + "\n";
  return text + "End Code\n";
}

// Each property's value as Basic reads it (an object: whether it is the one set), and
// the place of the control in its container's units.
std::string Values(const ControlCase& c, std::vector<const char*> places) {
  std::string out;
  for (const auto& p : c.properties) {
    const std::string read = std::string(p.second).rfind("RtForm.", 0) == 0
                                 ? "\"\" & (" + Target(c, p.first) + " = " + p.second + ")"
                                 : "\"\" & " + Target(c, p.first);
    out += std::string(p.first) + "=" + RunBasicValue(read, "String") + ";";
  }
  for (const char* place : places) out += std::string(place) + "=" + RunBasicValue("\"\" & " + Target(c, place), "String") + ";";
  return out;
}

enum class Shown { kNo, kYes };

// The places that keep their twips as set when the form is shown (all when it is not).
std::vector<const char*> KeptPlaces(const ControlCase& c, Shown shown) {
  if (shown == Shown::kNo || c.shownPlace == ControlCase::kAsSet) return {"Left", "Top", "Width", "Height"};
  return {"Left", "Top", "Width"};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the shown control draws of itself, border and text included (printed into a
// bitmap, so that no other window on the display covers it): 32-bit pixels, rows top
// to bottom, the size first. Empty without a window.
std::vector<uint32_t> Printed() {
  std::vector<uint32_t> pixels;
  InterObjRep* form = ObjectStore::find("RtForm");
  InterObjRep* obj = form ? form->findEmbed("C") : nullptr;
  IWWindow* w = obj ? IWWindow::Native(obj) : nullptr;
  if (!w || !w->HWindow) return pixels;
  RECT r;
  GetWindowRect(w->HWindow, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && mem && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    PrintWindow(w->HWindow, mem, 0);
    GdiFlush();
    pixels.push_back((uint32_t)width);
    pixels.push_back((uint32_t)height);
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    pixels.insert(pixels.end(), p, p + (size_t)width * (size_t)height);
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace

TEST(TextObjectWriting, EveryControlPropertyRoundTrips) {
  Published();
  testkit::TestDataDir dir("controls_textsave");
  int n = 0;
  for (const ControlCase& c : kControlCases) {
    std::string unshown;
    for (Shown shown : {Shown::kNo, Shown::kYes}) {
      const std::string label = std::string(*c.cls ? c.cls : "Form") + (shown == Shown::kYes ? ", shown" : "");
      SCOPED_TRACE(label);
      const std::string saved = dir.File("case" + std::to_string(++n) + ".obo");
      {
        std::ofstream(saved, std::ios::binary) << Module(c);
      }
      auto load = [&](const std::string& path) {
        unsigned char m = ObjectStore::LoadModule(path.c_str());
        if (shown == Shown::kYes) {
          IWForm* f = IWForm::Native(ObjectStore::find("RtForm"));
          if (f) f->imLoad();
          AppPump();
        }
        return m;
      };
      unsigned char m = load(saved);
      const std::string before = Values(c, KeptPlaces(c, shown));
      const std::vector<uint32_t> look = Printed();
      // Shown or not, the values are those set.
      if (shown == Shown::kNo)
        unshown = Values(c, KeptPlaces(c, Shown::kYes));
      else
        EXPECT_EQ(unshown, Values(c, KeptPlaces(c, Shown::kYes))) << "showing the form changed a value";
      ASSERT_NE(0, ObjectStore::SaveModule(m));  // in place, as the environment's Save
      EXPECT_EQ(before, Values(c, KeptPlaces(c, shown))) << "the save changed a value";
      const std::string first = ReadText(saved);
      // Loaded (and shown) again and saved again, twice: the same text each time.
      for (int again = 2; again <= 3; ++again) {
        ObjectStore::UnloadModule(m, 1);
        m = load(saved);
        ASSERT_NE(0, ObjectStore::SaveModule(m));
        EXPECT_EQ(first, ReadText(saved)) << "save " << again << " differs from the first";
      }
      ObjectStore::UnloadModule(m, 1);
      m = load(saved);
      EXPECT_EQ(before, Values(c, KeptPlaces(c, shown))) << "saved as\n" << first;
      // The saved file shows the same control: its border, its text, its colours.
      if (shown == Shown::kYes && *c.cls) {
        EXPECT_FALSE(look.empty());
        EXPECT_TRUE(look == Printed()) << "the control looks different after the save";
      }
      ObjectStore::UnloadModule(m, 1);
    }
  }
}
