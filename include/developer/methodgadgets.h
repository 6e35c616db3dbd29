// The method editor's two tool bar gadgets whose hint follows the window's state; both
// work the text out when the tool bar asks for it (THintGadget::getHintText):
//   TDeleteGadget     "Discard current edits" while the text is edited or a member is
//                     being added, otherwise "Delete current member";
//   TGotoProtoGadget  "Goto method definer: Me" when the current object defines the
//                     shown member itself, "Goto method definer: <name>" (at most 50
//                     characters of the defining object's name) when another object
//                     does, "Goto method definer: <none>" without an object, a member
//                     or an object that defines it.
#pragma once

#include <string>

#include "developer/ovdev_api.h"
#include "owlext/hinttoolbox.h"

class TMethodEditor;

class OVDEV_API TDeleteGadget : public THintGadget {
 public:
  explicit TDeleteGadget(TMethodEditor& editor);
  const char* getHintText(int& owned) override;

 private:
  TMethodEditor& editor_;
};

class OVDEV_API TGotoProtoGadget : public THintGadget {
 public:
  explicit TGotoProtoGadget(TMethodEditor& editor);
  const char* getHintText(int& owned) override;

 private:
  TMethodEditor& editor_;
  std::string hint_;  // the last text answered, valid until the next ask
};
