// The stream blocks of "Label", "TextBox", the button and bar controls and the file
// lists (golden bytes, round trips through a store stream), what clone copies, and the
// text unload read back through the text object file reader into equal controls.
#include <gtest/gtest.h>

#include <cstdio>

#include "controlkit.h"
#include "guiobjects2/iwcheckbox.h"
#include "guiobjects2/iwfilecombobox.h"
#include "guiobjects2/iwframe.h"
#include "guiobjects2/iwgauge.h"
#include "guiobjects2/iwoptionbutton.h"
#include "guiobjects2/iwscrollbar.h"

namespace {

using namespace controlkit;

// A label and a text box with every stored setting away from its default.
void Dress(IWStatic* l, IWEdit* t) {
  l->pdSetCaption("Name:");
  l->pdSetAlignment(IWStatic::kAlignCenter);
  l->pdSetBorderStyle(1);
  l->pdSetCtrl3d(0);
  t->pdSetCaption("Ada");
  t->pdSetMultiLine(-1);
  t->pdSetScrollBars(IWEdit::kScrollVertical);
  t->pdSetReadOnly(-1);
  t->pdSetAlignment(IWStatic::kAlignRight);
  t->pdSetMaxLength(300);
}

TEST(ControlBlocks, GoldenBytes) {
  Published();
  Owned<IWStatic> l(new IWStatic(nullptr));
  Owned<IWEdit> t(new IWEdit(nullptr));
  Dress(l.get(), t.get());
  // Revision bytes of label, control and window, then the window's fields: no form, the
  // caption, flags, id, style (centred, border), extended style, Z order, colours,
  // geometry, font, drag mode, pointer, data source, field.
  const char* label =
      "010101"  // label, control, window
      "00"      // no form
      "06000000"
      "4e616d653a00"  // "Name:"
      "02000000"      // flags: auto-create, no 3-D look
      "00000000"      // id
      "01008254"      // style: child, visible, group, border, centred
      "00000000"      // extended style
      "0000"          // Z order
      "ffffffff"      // background
      "00000000"
      "00000000"
      "00000000"
      "00000000"  // left, top, width, height
      "ffffffff"  // foreground
      "00"
      "02"
      "00"
      "00"
      "01000000"
      "00";  // font, drag mode, pointer, source, field
  const char* box =
      "01010101"
      "00"
      "04000000"
      "41646100"  // "Ada"
      "02200000"  // flags: auto-create, 3-D look
      "00000000"
      "4618a354"  // style: ..., multi-line, read-only, right, vertical bar
      "00000000"
      "0000"
      "ffffffff"
      "00000000"
      "00000000"
      "00000000"
      "00000000"
      "ffffffff"
      "00"
      "02"
      "00"
      "00"
      "01000000"
      "00"
      "2c010000";  // MaxLength 300
  EXPECT_EQ(label, Hex(SaveBlock(*l)));
  EXPECT_EQ(box, Hex(SaveBlock(*t)));
}

TEST(ControlBlocks, RoundTrips) {
  Published();
  Owned<IWStatic> l(new IWStatic(nullptr));
  Owned<IWEdit> t(new IWEdit(nullptr));
  Dress(l.get(), t.get());
  Owned<IWStatic> l2(new IWStatic(nullptr));
  Owned<IWEdit> t2(new IWEdit(nullptr));
  LoadBlock(*l2, SaveBlock(*l));
  LoadBlock(*t2, SaveBlock(*t));
  EXPECT_EQ(SaveBlock(*l), SaveBlock(*l2));
  EXPECT_EQ(SaveBlock(*t), SaveBlock(*t2));
  EXPECT_EQ(IWStatic::kAlignCenter, l2->pdGetAlignment());
  EXPECT_EQ(1, l2->pdGetBorderStyle());
  EXPECT_EQ(0, l2->pdGetCtrl3d());
  EXPECT_EQ("Name:", ValString(l2->pdGetCaption()).str());
  EXPECT_EQ(-1, t2->pdGetMultiLine());
  EXPECT_EQ(IWEdit::kScrollVertical, t2->pdGetScrollBars());
  EXPECT_EQ(-1, t2->pdGetReadOnly());
  EXPECT_EQ(IWStatic::kAlignRight, t2->pdGetAlignment());
  EXPECT_EQ(300, t2->pdGetMaxLength());
}

// The lines in the order given, each once.
void ExpectInOrder(const std::string& text, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = text.find(line, at);
    EXPECT_NE(std::string::npos, found) << line << " in\n" << text;
    if (found != std::string::npos) at = found + 1;
  }
}

TEST(ControlText, UnloadReadsBackIntoEqualControls) {
  Published();
  ASSERT_TRUE(
      ReadObjects("Type TextFrom From Form\n  Type L From Label\n  End Type\n  Type T From TextBox\n  End "
                  "Type\nEnd Type\n"));
  IWForm* from = IWForm::Native(ObjectStore::find("TextFrom"));
  ASSERT_NE(nullptr, from);
  IWStatic* l = Embedded<IWStatic>(from, "L");
  IWEdit* t = Embedded<IWEdit>(from, "T");
  Dress(l, t);
  l->pdSetMousePointer(kPointerCrosshair);
  t->pdSetDragMode(9);
  std::string lt = TextUnloadOf("TextFrom.L"), tt = TextUnloadOf("TextFrom.T");
  ExpectInOrder(lt, {"    .MousePointer = \"Crosshair\""});
  ExpectInOrder(tt, {"    .DragMode = \"LeftMouse+Control\""});
  ExpectInOrder(lt, {"    .Caption = \"Name:\"", ".Visible", ".TabStop", ".TabGroup",
                     "    .BorderStyle = \"Fixed Single\"", "    .Alignment = \"Center\"",
                     "    .WordWrap = True", "    .Ctrl3d = False"});
  ExpectInOrder(tt, {"    .Caption = \"Ada\"", ".TabGroup", "    .BorderStyle = \"Fixed Single\"",
                     "    .Alignment = \"Right\"", "    .Ctrl3d = True", "    .MaxLength = 300",
                     "    .MultiLine = True", "    .ReadOnly = True", "    .ScrollBars = \"Vertical\""});
  std::string error;
  ASSERT_TRUE(
      ReadObjects("Type TextTo From Form\n  Type L From Label\n  End Type\n  Type T From TextBox\n"
                  "  End Type\nEnd Type\n",
                  &error))
      << error;
  // The whole text of each, the window base's lines (MousePointer, DragMode) included.
  RunBasic("With TextTo.L\n" + lt + "End With\nWith TextTo.T\n" + tt + "End With");
  IWForm* to = IWForm::Native(ObjectStore::find("TextTo"));
  ASSERT_NE(nullptr, to);
  IWStatic* l2 = Embedded<IWStatic>(to, "L");
  IWEdit* t2 = Embedded<IWEdit>(to, "T");
  EXPECT_EQ(lt, TextUnloadOf("TextTo.L"));
  EXPECT_EQ(tt, TextUnloadOf("TextTo.T"));
  EXPECT_EQ(IWStatic::kAlignCenter, l2->pdGetAlignment());
  EXPECT_EQ(0, l2->pdGetCtrl3d());
  EXPECT_EQ(300, t2->pdGetMaxLength());
  EXPECT_EQ(IWEdit::kScrollVertical, t2->pdGetScrollBars());
  EXPECT_EQ(kPointerCrosshair, l2->pdGetMousePointer());
  EXPECT_EQ(9, t2->pdGetDragMode());
  EXPECT_EQ(l->Attr.Style, l2->Attr.Style);
  EXPECT_EQ(t->Attr.Style, t2->Attr.Style);
}

// ---- the button and bar controls ----

// Each class with every stored setting away from its default.
void DressCheckBox(IWCheckBox* c) {
  c->pdSetCaption("Keep");
  c->pdSetCtrl3d(0);
}
void DressOptionButton(IWOptionButton* o) { o->pdSetCaption("One"); }
void DressFrame(IWFrame* f) { f->pdSetCaption("Group"); }
void DressScrollBar(IWScrollBar* b) {
  b->LineMagnitude = 2;
  b->PageMagnitude = 20;
  b->pdSetMin(5);
  b->pdSetMax(50);
  b->pdSetOrientation(IWScrollBar::kHorizontal);
}
void DressGauge(IWGauge* g) {
  g->pdSetMin(1);
  g->pdSetMax(200);
  g->pdSetValue(150);
  g->pdSetMargin(3);
  g->pdSetOrientation(0);
  g->pdSetLEDStep(7);
  g->pdSetBarColor(0x00FF00);
}

struct Dressed {
  const char* name;
  IWWindow* (*make)();                 // a fresh object of the class
  void (*dress)(IWWindow*);            // its settings away from the defaults
};

template <class T, void (*D)(T*)>
Dressed Row(const char* name) {
  return {name, [] { return static_cast<IWWindow*>(new T(nullptr)); },
          [](IWWindow* w) { D(dynamic_cast<T*>(w)); }};
}

void DressFileList(IWFileListBox* l) {
  l->pdSetShowDirs(-1);
  l->pdSetShowFiles(0);
  l->pdSetPath("c:\\");  // neither stored
  l->pdSetFilter("*.txt");
}
void DressFileCombo(IWFileComboBox* c) {
  DressFileList(c);
  c->pdSetDropHeight(12);
}

const Dressed kFileLists[] = {
    Row<IWFileListBox, DressFileList>("FileListBox"),
    Row<IWFileComboBox, DressFileCombo>("FileComboBox"),
};

const Dressed kButtonsAndBars[] = {
    Row<IWCheckBox, DressCheckBox>("CheckBox"),       Row<IWOptionButton, DressOptionButton>("OptionButton"),
    Row<IWFrame, DressFrame>("Frame"),                Row<IWScrollBar, DressScrollBar>("ScrollBar"),
    Row<IWGauge, DressGauge>("Gauge"),
};

// The window base's fields after the caption, flags and id up to the end, for a control
// at the defaults of geometry, colours, font and the rest (see the label's above).
std::string Tail(const char* style) {
  return std::string(style) +
         "00000000"
         "0000"
         "ffffffff"
         "00000000000000000000000000000000"
         "ffffffff"
         "000200000100000000";
}

TEST(ButtonAndBarBlocks, GoldenBytes) {
  Published();
  struct Golden {
    const char* name;
    std::string block;
  } golden[] = {
      // revisions, no form, "Keep", flags, id, style: child, visible, group, tab stop, 3-state
      {"CheckBox", "010101" "00" "050000004b65657000" "82000000" "00000000" + Tail("06000354")},
      {"OptionButton", "010101" "00" "040000004f6e6500" "82200000" "00000000" + Tail("09000154")},
      {"Frame", "010101" "00" "0600000047726f757000" "02200000" "00000000" + Tail("07000354")},
      // ..., horizontal; then line step 2, page step 20, Min 5, Max 50
      {"ScrollBar", "010101" "00" "00000000" "82000000" "00000000" + Tail("00000254") + "0200" "1400" "0500" "3200"},
      // ...; then Min 1, Max 200, margin 3, vertical, LED spacing 7, thickness 90, green
      {"Gauge", "010101" "00" "00000000" "02000000" "00000000" + Tail("00000254") +
                    "0100" "c800" "03" "00" "0700" "5a" "00ff0000"},
      // file list, list, control, window; no caption; notify, border, scroll bar; then
      // the attributes: exclusive, folders (Path and Filter are not stored)
      {"FileListBox", "01010101" "00" "00000000" "02200000" "00000000" + Tail("0100a354") + "10800000"},
      // ...; a drop-down list; the file list box's attributes, then DropHeight 12
      {"FileComboBox",
       "0101010101" "00" "00000000" "82200000" "00000000" + Tail("03002350") + "10800000" "0c000000"},
  };
  size_t i = 0;
  for (const Dressed* table : {kButtonsAndBars, kFileLists}) {
    size_t n = table == kButtonsAndBars ? sizeof kButtonsAndBars / sizeof *kButtonsAndBars
                                        : sizeof kFileLists / sizeof *kFileLists;
    for (size_t k = 0; k < n; ++k, ++i) {
      const Dressed& d = table[k];
      SCOPED_TRACE(d.name);
      ASSERT_STREQ(golden[i].name, d.name);
      Owned<IWWindow> w(d.make());
      d.dress(w.get());
      Bytes block = SaveBlock(*w);
      EXPECT_EQ(golden[i].block, Hex(block));
      // Loaded into a fresh object, the block comes back byte for byte.
      Owned<IWWindow> copy(d.make());
      LoadBlock(*copy, block);
      EXPECT_EQ(block, SaveBlock(*copy));
    }
  }
}

// Clone copies the control's settings and what each class adds (the scroll bar: the
// steps and the range, not the value; the gauge: all eight values), and nothing from
// an object of another class.
TEST(ButtonAndBarClone, CopiesWhatEachClassHolds) {
  Published();
  for (const Dressed& d : kButtonsAndBars) {
    SCOPED_TRACE(d.name);
    Owned<IWWindow> from(d.make());
    d.dress(from.get());
    Owned<IWWindow> to(d.make());
    to->clone(*from);
    EXPECT_EQ(SaveBlock(*from), SaveBlock(*to));
    for (const Dressed& other : kButtonsAndBars) {
      if (&other == &d) continue;
      Owned<IWWindow> stranger(other.make());
      other.dress(stranger.get());
      Owned<IWWindow> fresh(d.make());
      Bytes before = SaveBlock(*fresh);
      fresh->clone(*stranger);
      EXPECT_EQ(before, SaveBlock(*fresh)) << other.name;
    }
  }
  Owned<IWScrollBar> bar(new IWScrollBar(nullptr));
  DressScrollBar(bar.get());
  bar->pdSetValue(40);
  Owned<IWScrollBar> barCopy(new IWScrollBar(nullptr));
  barCopy->clone(*bar);
  EXPECT_EQ(2, barCopy->LineMagnitude);
  EXPECT_EQ(20, barCopy->PageMagnitude);
  EXPECT_EQ(5, barCopy->pdGetMin());
  EXPECT_EQ(50, barCopy->pdGetMax());
  EXPECT_EQ(0, barCopy->pdGetValue());  // the value stays its own: none set
  Owned<IWGauge> gauge(new IWGauge(nullptr));
  DressGauge(gauge.get());
  Owned<IWGauge> gaugeCopy(new IWGauge(nullptr));
  gaugeCopy->clone(*gauge);
  EXPECT_EQ(1, gaugeCopy->pdGetMin());
  EXPECT_EQ(200, gaugeCopy->pdGetMax());
  EXPECT_EQ(150, gaugeCopy->pdGetValue());
  EXPECT_EQ(3, gaugeCopy->pdGetMargin());
  EXPECT_EQ(0, gaugeCopy->pdGetOrientation());
  EXPECT_EQ(7, gaugeCopy->pdGetLEDStep());
  EXPECT_EQ(gauge->LedThick, gaugeCopy->LedThick);
  EXPECT_EQ(0x00FF00, gaugeCopy->pdGetBarColor());
}

// A control's block on a form from its flags on: without the revision bytes, the form's
// reference (marker, module, the form's name with its length) and the caption (which
// the text gives as "" where the block held none; the text lines compare it).
Bytes AfterCaption(const Bytes& b) {
  size_t at = 5;
  for (int field = 0; field < 2; ++field) {
    uint32_t n = 0;
    if (at + 4 > b.size()) return b;
    memcpy(&n, &b[at], 4);
    at += 4 + n;
  }
  return at <= b.size() ? Bytes(b.begin() + (long)at, b.end()) : b;
}

// The text unload of each, read back through the text object file reader into a
// control of another form, gives an equal control: the same block, the same text.
TEST(ButtonAndBarText, UnloadReadsBackIntoEqualControls) {
  Published();
  const std::string types =
      "  Type C From CheckBox\n  End Type\n  Type O From OptionButton\n  End Type\n"
      "  Type F From Frame\n  End Type\n  Type S From ScrollBar\n  End Type\n"
      "  Type G From Gauge\n  End Type\n";
  const char* const names[] = {"C", "O", "F", "S", "G"};
  std::string error;
  ASSERT_TRUE(ReadObjects("Type BarsFrom From Form\n" + types + "End Type\n", &error)) << error;
  IWForm* from = IWForm::Native(ObjectStore::find("BarsFrom"));
  ASSERT_NE(nullptr, from);
  std::string text[5];
  for (size_t i = 0; i < 5; ++i) {
    IWWindow* w = Embedded<IWWindow>(from, names[i]);
    ASSERT_NE(nullptr, w) << names[i];
    kButtonsAndBars[i].dress(w);
    // The check box's unload is the control's, which has no Ctrl3d line: keep the look
    // the reader gives. The bar's value is set inside its range.
    if (i == 0) w->pdSetCtrl3d(-1);
    if (i == 3) dynamic_cast<IWScrollBar*>(w)->pdSetValue(30);
    text[i] = TextUnloadOf(std::string("BarsFrom.") + names[i]);
  }
  ExpectInOrder(text[3], {"    .SmallChange = 2", "    .LargeChange = 20", "    .Min = 5", "    .Max = 50",
                          "    .Orientation = \"Horizontal\"", "    .Move("});
  ExpectInOrder(text[4], {"    .Min = 1", "    .Max = 200", "    .Value = 150", "    .LEDStep = 7",
                          "    .Margin = 3", "    .Move("});
  ExpectInOrder(text[0], {"    .Caption = \"Keep\""});
  ExpectInOrder(text[1], {"    .Caption = \"One\""});
  ASSERT_TRUE(ReadObjects("Type BarsTo From Form\n" + types + "End Type\n", &error)) << error;
  IWForm* to = IWForm::Native(ObjectStore::find("BarsTo"));
  ASSERT_NE(nullptr, to);
  std::string code;
  for (size_t i = 0; i < 5; ++i) code += std::string("With BarsTo.") + names[i] + "\n" + text[i] + "End With\n";
  RunBasic(code);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    IWWindow* a = Embedded<IWWindow>(from, names[i]);
    IWWindow* b = Embedded<IWWindow>(to, names[i]);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(text[i], TextUnloadOf(std::string("BarsTo.") + names[i]));
    EXPECT_EQ(Hex(AfterCaption(SaveBlock(*a))), Hex(AfterCaption(SaveBlock(*b))));
  }
}

}  // namespace
