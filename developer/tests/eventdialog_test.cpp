// The event definitions dialog answered by the test: the object's own events first, then
// the inherited ones, with " As " types; Edit ending with the chosen name; Delete of an
// inherited event refused, of the last own event closing the dialog as cancelled with
// the changed flag set; Edit and Delete disabled where no member can be added.
#include "developer/eventdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbgdialogkit.h"
#include "developer/executemodal.h"
#include "store/field.h"

namespace {

using namespace dbgdialogkit;
using E = TEventDialog;

InterObjRep* Events(const char* name) {
  static bool loaded = [] {
    std::string error;
    codeeditkit::TheApp();
    testkit::BoxAnswerer boxes;  // a reader's error box must not wait for a person
    EXPECT_TRUE(devkit::ReadObjects("Type EvBase\n"
                                    "  Event Ping(x As Long)\n"
                                    "End Type\n"
                                    "Type EvOwn From EvBase\n"
                                    "  Event Changed(n As Integer)\n"
                                    "  Event Ask() As Long\n"
                                    "End Type\n"
                                    "Type EvDel From EvBase\n"
                                    "  Event Gone(s As String)\n"
                                    "  Event Going() As String\n"
                                    "End Type\n"
                                    "Type EvClone\n"
                                    "  Event Copied()\n"
                                    "End Type\n",
                                    &error))
        << error;
    for (const testkit::AnsweredBox& b : boxes.Boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
    return true;
  }();
  (void)loaded;
  return ObjectStore::find(name);
}

TEST(EventDialog, OwnEventsFirstWithTheirTypesAndEditEndsWithTheName) {
  InterObjRep* obj = Events("EvOwn");
  ASSERT_NE(nullptr, obj);
  E dialog(nullptr, obj);
  std::vector<std::string> lines;
  std::string caption;
  bool editEnabled = false, deleteEnabled = false;
  testkit::BoxAnswerer boxes;
  boxes.Script(IDOK, [&](HWND box) {
    char text[64] = "";
    ::GetWindowTextA(box, text, sizeof text);
    caption = text;
    lines = Lines(box, E::IdList);
    editEnabled = Enabled(box, E::IdEdit);
    deleteEnabled = Enabled(box, E::IdDelete);
    Select(box, E::IdList, 1);
    return 0;
  });
  EXPECT_EQ(IDOK, ExecuteModal(dialog));
  EXPECT_EQ("Event Definitions", caption);
  EXPECT_EQ((std::vector<std::string>{"Changed(n As Integer)", "Ask() As Long", "Ping(x As Long)"}), lines);
  EXPECT_TRUE(editEnabled);
  EXPECT_TRUE(deleteEnabled);
  EXPECT_EQ("Ask", dialog.EventName());
  EXPECT_FALSE(dialog.Changed());
}

TEST(EventDialog, DeleteRemovesOwnEventsAndClosesWhenNoneIsLeft) {
  InterObjRep* obj = Events("EvDel");
  ASSERT_NE(nullptr, obj);
  E dialog(nullptr, obj);
  std::vector<std::string> afterFirst, afterRefused;
  testkit::BoxAnswerer boxes;
  boxes.Script(IDOK, [&](HWND box) {
    Press(box, E::IdDelete);  // "Gone", the first line
    afterFirst = Lines(box, E::IdList);
    Select(box, E::IdList, 1);  // "Ping" is EvBase's
    boxes.Script(IDOK);
    Press(box, E::IdDelete);
    afterRefused = Lines(box, E::IdList);
    Select(box, E::IdList, 0);
    Press(box, E::IdDelete);  // "Going", the last own one: the dialog ends
    return int(IDOK);         // not pressed: the dialog is gone
  });
  EXPECT_EQ(IDCANCEL, ExecuteModal(dialog));
  EXPECT_EQ((std::vector<std::string>{"Going() As String", "Ping(x As Long)"}), afterFirst);
  EXPECT_EQ(afterFirst, afterRefused);
  std::vector<std::string> refused = Texts(boxes, "Event Definitions");
  ASSERT_EQ(2u, refused.size()) << "the dialog and the refusal";
  EXPECT_NE(std::string::npos, refused[1].find("EvBase")) << refused[1];
  EXPECT_TRUE(dialog.Changed());
  EXPECT_EQ(0, obj->getLocalEventCount());
  EXPECT_NE(nullptr, Events("EvBase")->findEventDef("Ping"));
}

TEST(EventDialog, EditAndDeleteAreDisabledWhereNoMemberCanBeAdded) {
  InterObjRep* clone = Events("EvClone");
  ASSERT_NE(nullptr, clone);
  clone->setFlag(InterObjRep::kFlagClone, true);
  devkit::Publish();
  struct Case {
    const char* what;
    InterObjRep* obj;
  };
  const Case cases[] = {{"a clone", clone}, {"a published class", ObjectStore::find("ObjectEditor")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(nullptr, c.obj);
    E dialog(nullptr, c.obj);
    bool editEnabled = true, deleteEnabled = true;
    testkit::BoxAnswerer boxes;
    boxes.Script(IDCANCEL, [&](HWND box) {
      editEnabled = Enabled(box, E::IdEdit);
      deleteEnabled = Enabled(box, E::IdDelete);
      return 0;
    });
    EXPECT_EQ(IDCANCEL, ExecuteModal(dialog));
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(deleteEnabled);
  }
  clone->setFlag(InterObjRep::kFlagClone, false);
}

}  // namespace
