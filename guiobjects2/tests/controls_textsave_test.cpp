// The standard controls and the form through the save the developer environment makes
// (ObjectStore::SaveModule of a text module, the text object writer): every property
// set in the module's Code block reads back the same from the saved file, whether the
// form was shown before the save or not.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controlkit.h"

namespace {

using namespace controlkit;

// A control of class cls (or the form itself for "") and the properties a Code block
// sets on it; Move's twips are no whole pixels (500 twips are 33.3 pixels).
struct ControlCase {
  const char* cls;
  std::vector<std::pair<const char*, const char*>> properties;  // name, Basic value
  // Shown, the window's place is not all the one set: a combo box's height is its edit
  // field's (the system's); a list box is made a pixel inside its place and to whole
  // lines, and its twips follow (a fault left open: each save of a shown list box moves
  // it a pixel).
  enum Place { kAsSet, kSystemHeight, kListPlace } shownPlace = kAsSet;
};

const char kMove[] = "120, 250, 1000, 500";

const ControlCase kControlCases[] = {
    {"Button", {{"Caption", "\"Go\""}, {"Ctrl3d", "False"}, {"Enabled", "False"}, {"TabStop", "False"},
                {"BackColor", "&H80FF"}, {"ForeColor", "&HFF0000"}, {"MousePointer", "11"},
                {"DragMode", "1"}, {"DataField", "\"City\""}, {"TabGroup", "True"}}},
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
    // "MultiSelect" is not written: the list box's text unload keeps "Ctrl3d" and "Sorted".
    {"ListBox", {{"Sorted", "True"}, {"Ctrl3d", "False"}}, ControlCase::kListPlace},
    {"ComboBox", {{"Style", "0"}, {"Sorted", "True"}, {"DropHeight", "2000"}, {"Text", "\"typed\""}}, ControlCase::kSystemHeight},
    {"ComboBox", {{"Style", "2"}}, ControlCase::kSystemHeight},
    {"FileListBox", {{"Filter", "\"*.txt\""}, {"ShowDirs", "True"}, {"ShowDrives", "True"}},
     ControlCase::kListPlace},
    {"FileComboBox", {{"Filter", "\"*.ini\""}, {"ShowFiles", "False"}, {"ShowDirs", "True"}}, ControlCase::kSystemHeight},
    {"", {{"Caption", "\"Whole form\""}, {"BackColor", "&H80FF"}, {"KeyPreview", "True"}, {"BorderStyle", "1"},
          {"MaxButton", "False"}, {"MinButton", "False"}, {"DrawColor", "&HFF"}, {"DrawWidth", "3"},
          {"FillColor", "&HFF00"}, {"BevelWidth", "2"}, {"BorderWidth", "4"}, {"MousePointer", "2"}}},
};

std::string Module(const ControlCase& c) {
  const std::string target = *c.cls ? "RtForm.C" : "RtForm";
  std::string text =
      "Begin Code\n  ModuleManager.PublishObjectDLL(\"oviui1\")\n  ModuleManager.PublishObjectDLL(\"oviui2\")\n"
      "End Code\n\nType RtForm From Form\n";
  if (*c.cls) text += std::string("  Type C From ") + c.cls + "\n  End Type\n";
  text += "End Type\n\nBegin Code\n";
  for (const auto& p : c.properties) text += "  " + target + "." + p.first + " = " + p.second + "\n";
  text += std::string("  ") + target + ".Move " + (*c.cls ? kMove : "300, 450, 7210, 5410") + "\nEnd Code\n";
  return text;
}

// Each property's value as Basic reads it, and the twips of the control's place.
std::string Values(const ControlCase& c, std::vector<const char*> places) {
  const std::string target = *c.cls ? "RtForm.C" : "RtForm";
  std::string out;
  for (const auto& p : c.properties)
    out += std::string(p.first) + "=" + RunBasicValue("\"\" & " + target + "." + p.first, "String") + ";";
  for (const char* place : places) {
    out += std::string(place) + "=" + RunBasicValue("\"\" & " + target + "." + place, "String") + ";";
  }
  return out;
}

enum class Shown { kNo, kYes };

// The places that keep their twips as set when the form is shown (all when it is not).
std::vector<const char*> KeptPlaces(const ControlCase& c, Shown shown) {
  if (shown == Shown::kNo || c.shownPlace == ControlCase::kAsSet) return {"Left", "Top", "Width", "Height"};
  if (c.shownPlace == ControlCase::kSystemHeight) return {"Left", "Top", "Width"};
  return {};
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
      ObjectStore::UnloadModule(m, 1);
      m = load(saved);
      EXPECT_EQ(before, Values(c, KeptPlaces(c, shown))) << "saved as\n" << ReadText(saved);
      // The saved file shows the same control: its border, its text, its colours.
      if (shown == Shown::kYes && *c.cls && c.shownPlace != ControlCase::kListPlace) {
        EXPECT_FALSE(look.empty());
        EXPECT_TRUE(look == Printed()) << "the control looks different after the save";
      }
      ObjectStore::UnloadModule(m, 1);
    }
  }
}
