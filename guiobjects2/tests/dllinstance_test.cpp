// oviui2's server seen from OLE and the store: the class table in its order, the entry
// point building the server once, locks, the count at its baseline, publishing twice.
#include <gtest/gtest.h>

#include "formkit.h"
#include "guiobjects2/dllinstance.h"
#include "testkit/dllserverkit.h"

namespace {

using namespace formkit;

using dllserverkit::CanUnloadFn;
using dllserverkit::GetClassObjectFn;

// GetModuleHandleA neither loads the library nor adds a reference, so this gives null unless
// oviui2.dll is already in the process.
HMODULE Oviui2() { return GetModuleHandleA("oviui2.dll"); }

// The cast checks nothing: F has to match the export's real signature and calling convention. A
// missing export comes back as null, so test it before calling where that can happen.
template <class F>
F Export(const char* name) {
  return reinterpret_cast<F>(GetProcAddress(Oviui2(), name));
}

// The i-th class id: the first field counts up from 0xa2760240.
CLSID IdOf(unsigned i) {
  // Only the first field varies: row 0 gives 0xa2760240 and row 3 gives 0xa2760243.
  CLSID id = {0xa2760240u + i, 0xacd9, 0x11ce, {0xb4, 0xdb, 0x08, 0x00, 0x17, 0x08, 0xe3, 0xc6}};
  return id;
}

// Kept in the order of the Oviui2Row values, because the tests use one index for the name, the
// class id and the row.
const char* const kNames[] = {
    "Ole",          "Automation",      "Frame",        "CheckBox",  "OptionButton", "ScrollBar",
    "Gauge",        "Label",           "TextBox",      "ListBox",   "ComboBox",     "FileListBox",
    "FileComboBox", "ObjectList",      "ObjectCombo",  "Image",     "GdiObject",    "GdiLine",
    "GdiPolyline",  "GdiShape",        "Pen",          "Brush",     "Drawable",     "MarkupLayer",
    "PictureBox",   "ObjectHierarchy", "IndentedList", "GLControl", "Vbx"};
// Catches a missing or extra name when compiling; two names swapped show up only in the table
// test.
static_assert(sizeof kNames / sizeof kNames[0] == kOviui2RowCount, "one name a row");

// The rows whose classes are built: they have factories and prototypes. One a line.
const unsigned kBuiltRows[] = {
    kOviui2Ole,
    kOviui2Frame,
    kOviui2Label,
    kOviui2TextBox,
    kOviui2ListBox,
    kOviui2ComboBox,
    kOviui2CheckBox,
    kOviui2OptionButton,
    kOviui2ScrollBar,
    kOviui2Gauge,
    kOviui2GLControl,
    kOviui2Automation,
    kOviui2ObjectList,
    kOviui2ObjectCombo,
    kOviui2FileListBox,
    kOviui2FileComboBox,
    kOviui2Pen,
    kOviui2Brush,
    kOviui2Drawable,
    kOviui2PictureBox,
    kOviui2Vbx,
    kOviui2Image,
    kOviui2GdiObject,
    kOviui2GdiLine,
    kOviui2GdiPolyline,
    kOviui2GdiShape,
    kOviui2MarkupLayer,
    kOviui2ObjectHierarchy,
    kOviui2IndentedList,
};

bool Built(unsigned i) {
  for (unsigned r : kBuiltRows)
    if (r == i) return true;
  return false;
}

TEST(Server, TheTableHoldsTheClassIdsAndNamesInOrder) {
  ASSERT_NE(nullptr, Oviui2());
  auto getClassObject = Export<GetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(nullptr, getClassObject);
  for (unsigned i = 0; i < kOviui2RowCount; ++i) {
    SCOPED_TRACE(kNames[i]);
    const POClassRow& row = DllInstance::Row((Oviui2Row)i);
    EXPECT_STREQ(kNames[i], row.name);
    EXPECT_TRUE(IsEqualCLSID(IdOf(i), POClassId(row.clsid)));
    IClassFactory* f = nullptr;
    HRESULT hr = getClassObject(IdOf(i), IID_IClassFactory, (void**)&f);
    // A row left out of kBuiltRows must be refused with E_FAIL and must leave f null, so adding a
    // class means adding its row there too.
    EXPECT_EQ(Built(i) ? S_OK : E_FAIL, hr);
    EXPECT_EQ(Built(i), f != nullptr);
    if (f) f->Release();
  }
  IClassFactory* f = nullptr;
  // The id just past the table, 0xa2760240 + 29 = 0xa276025d, must match no row.
  EXPECT_EQ(E_FAIL, getClassObject(IdOf(kOviui2RowCount), IID_IClassFactory, (void**)&f));
  EXPECT_EQ(nullptr, f);
}

TEST(Server, AThreadAttachAfterTheProcessAttachBuildsNothingAgain) {
  dllserverkit::ExpectEntryBuildsNothingAgain<DllInstance>(Oviui2(), "oviui2", "oviui2.dll");
}

TEST(Server, LocksCountsAndTheBaseline) {
  dllserverkit::ExpectLocksKeepTheBaseline<DllInstance>(Oviui2(), IdOf(kOviui2Label), IdOf(kOviui2Label));
}

TEST(Server, PublishingTwiceKeepsThePrototypes) {
  TestApp();
  ObjectStore::PublishObjectDLL("oviui2");
  InterObjRep* label = ObjectStore::find("Label");
  InterObjRep* box = ObjectStore::find("TextBox");
  ASSERT_NE(nullptr, label);
  ASSERT_NE(nullptr, box);
  EXPECT_STREQ("Orvanel.Label", label->progId());
  EXPECT_STREQ("Orvanel.TextBox", box->progId());
  // The next two checks pin the chain of parents: TextBox under Label, Label under Control.
  EXPECT_EQ(ObjectStore::find("Control"), label->parent());
  EXPECT_EQ(label, box->parent());
  // Counted before the extra publishing, so that a complaint about a class published twice would
  // show as a difference.
  size_t reports = App().reports.size();
  // The export is called directly, twice. Equal pointers afterwards mean that the prototypes were
  // kept, not replaced by equal ones.
  Export<void (*)()>("POD_Populate")();
  Export<void (*)()>("POD_Populate")();
  EXPECT_EQ(label, ObjectStore::find("Label"));
  EXPECT_EQ(box, ObjectStore::find("TextBox"));
  EXPECT_EQ(reports, App().reports.size());
  for (unsigned i = 0; i < kOviui2RowCount; ++i) {
    if (!Built(i)) {
      EXPECT_EQ(nullptr, ObjectStore::find(kNames[i])) << kNames[i];
    }
  }
}

}  // namespace
