// Damaged blocks of every class whose block holds a published base's: a block that
// differs from the object (in its base part; a figure in its own), cut at each byte or
// holding a refused value, fails naming the class and leaves the object as it was (its
// saved bytes equal), and a control on a form shows no event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controlkit.h"
#include "guiobjects1/iwbutton.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects2/igdiline.h"
#include "guiobjects2/igdishape.h"
#include "guiobjects2/iwcheckbox.h"
#include "guiobjects2/iwcombobox.h"
#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/iwfilecombobox.h"
#include "guiobjects2/iwfilelistbox.h"
#include "guiobjects2/iwframe.h"
#include "guiobjects2/iwgauge.h"
#include "guiobjects2/iwglcontrol.h"
#include "guiobjects2/iwimage.h"
#include "guiobjects2/iwindentedlist.h"
#include "guiobjects2/iwlistbox.h"
#include "guiobjects2/iwmarkuplayer.h"
#include "guiobjects2/iwobjectcombo.h"
#include "guiobjects2/iwobjecthierarchy.h"
#include "guiobjects2/iwobjectlist.h"
#include "guiobjects2/iwolecntr.h"
#include "guiobjects2/iwoptionbutton.h"
#include "guiobjects2/iwpicturebox.h"
#include "guiobjects2/iwscrollbar.h"
#include "guiobjects2/iwvbx.h"

namespace {

using namespace controlkit;

// A refused value: the byte at offset back from the block's end set to value.
struct Refusal {
  size_t fromEnd;
  uint8_t value;
  const char* what;
};

struct Case {
  const char* name;  // the published name a failure carries
  std::function<IInterObj*()> make;
  std::vector<Refusal> refusals;
};

// The case of class T, named as it is published.
template <class T>
Case Of(std::vector<Refusal> refusals = {}) {
  return {T::PO_Row().name, [] { return static_cast<IInterObj*>(new T(static_cast<IUnknown*>(nullptr))); },
          std::move(refusals)};
}

// The donor's caption, which a box repeats as its title.
const char kDonorCaption[] = "Elsewhere";

// The drawing surface's part ends with its draw mode (4 bytes); 0 is none.
const Refusal kNoDrawMode{4, 0, "draw mode 0"};

std::vector<Case> Cases() {
  // An Image's own part: resize mode, bars, crop flag, crop box, two scales, picture.
  const size_t image = 1 + 1 + 1 + 16 + 4 + 4 + 1;
  // A box's own part after its margins: the null reference, the title, X, Y, W, H.
  const size_t boxTail = 1 + 4 + sizeof kDonorCaption + 16;
  return {
      Of<IWControl>(),
      Of<IWButton>(),
      Of<IWForm>(),
      Of<IWObjectBox>(
          {{boxTail + 4 + 4 + 4 + 4 + 1 + 1, 9, "direction 9"}, {boxTail + 4 + 4 + 4 + 4 + 1, 9, "style 9"}}),
      Of<IWStatic>(),
      Of<IWEdit>(),
      Of<IWFrame>(),
      Of<IWListBox>(),
      Of<IWComboBox>(),
      Of<IWCheckBox>(),
      Of<IWOptionButton>(),
      Of<IWScrollBar>(),
      Of<IWGauge>(),
      Of<IWGlControl>(),
      Of<IWVbx>(),
      Of<IWDrawable>({kNoDrawMode}),
      Of<IWPictureBox>({kNoDrawMode}),
      Of<IWImage>(
          {{image + 4, 0, "draw mode 0"}, {image, 9, "resize mode 9"}, {image - 1, 9, "scroll bars 9"}}),
      Of<IWObjectList>(),
      Of<IWObjectCombo>(),
      Of<IWObjectHierarchy>(),
      Of<IWIndentedList>(),
      Of<IWFileListBox>(),
      Of<IWFileComboBox>(),
      Of<IWOleCntr>(),
      Of<IWMarkupLayer>(),
      Of<IGdiLine>(),
      Of<IGdiShape>(),
  };
}

// A donor that differs from a fresh object: a window in its base part (another caption
// and place), a figure in its points.
Bytes DonorBlock(const Case& c) {
  Owned<IInterObj> donor(c.make());
  if (auto* w = dynamic_cast<IWWindow*>(donor.get())) {
    w->pdSetCaption(kDonorCaption);
    w->pdSetLeft(345);
    w->pdSetTop(67);
  } else if (auto* line = dynamic_cast<TLine*>(donor.get())) {
    line->End = TPoint(45, 67);
  } else if (auto* shape = dynamic_cast<TShape*>(donor.get())) {
    shape->Second = TPoint(45, 67);
  }
  return SaveBlock(*donor);
}

// Loads block into o: answers the failure's text, or "loaded".
std::string Failure(IInterObj& o, const Bytes& block) {
  try {
    LoadBlock(o, block);
  } catch (const ObjectLoadFailed& e) {
    return e.what();
  }
  return "loaded";
}

TEST(DamagedBlocks, CutAnywhereOrRefusedLeaveEachClassAsItWas) {
  Published();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes donor = DonorBlock(c);
    Owned<IInterObj> o(c.make());
    const Bytes before = SaveBlock(*o);
    ASSERT_NE(Hex(before), Hex(donor)) << "the donor must differ";
    for (size_t cut = 1; cut < donor.size(); ++cut) {
      const std::string failure = Failure(*o, Bytes(donor.begin(), donor.begin() + cut));
      EXPECT_NE(std::string::npos, failure.find(c.name)) << "cut at " << cut << ": " << failure;
      ASSERT_EQ(Hex(before), Hex(SaveBlock(*o))) << "cut at " << cut;
    }
    for (const Refusal& r : c.refusals) {
      ASSERT_GT(donor.size(), r.fromEnd);
      Bytes refused = donor;
      refused[refused.size() - r.fromEnd] = r.value;
      const std::string failure = Failure(*o, refused);
      EXPECT_NE(std::string::npos, failure.find(c.name)) << r.what << ": " << failure;
      EXPECT_EQ(Hex(before), Hex(SaveBlock(*o))) << r.what;
    }
    // The whole donor block still loads, and then the object saves it back.
    EXPECT_EQ("loaded", Failure(*o, donor));
    EXPECT_EQ(Hex(donor), Hex(SaveBlock(*o)));
  }
}

// On a live form: a text box whose block is cut in its own part keeps its caption and
// window text, and its handlers hear nothing.
TEST(DamagedBlocks, ACutBlockOnAFormRaisesNoEvent) {
  IWForm* f = FormWith("BlockCutForm", "TextBox", "T1", {"Change", "Click", "Resize"});
  ASSERT_NE(nullptr, f);
  f->imShow();
  IWEdit* t = IWEdit::Native(f->storeObj()->findEmbed("T1"));
  ASSERT_NE(nullptr, t);
  t->pdSetCaption("kept");
  AppPump();
  ClearLog(f);
  const Bytes before = SaveBlock(*t);
  Owned<IWEdit> donor(new IWEdit(nullptr));
  donor->pdSetCaption("replaced");
  donor->pdSetLeft(400);
  const Bytes block = SaveBlock(*donor);
  const Bytes cut(block.begin(), block.end() - 2);  // within the text box's own MaxLength
  EXPECT_NE(std::string::npos, Failure(*t, cut).find("TextBox"));
  AppPump();
  EXPECT_EQ(Hex(before), Hex(SaveBlock(*t)));
  char text[32] = {};
  GetWindowTextA(t->HWindow, text, sizeof text);
  EXPECT_STREQ("kept", text);
  EXPECT_EQ("", Events(f));
  f->imHide();
}

}  // namespace
