// The method editor's computed-hint gadgets: Delete and Go to definer.
#include "developer/methodgadgets.h"

#include <cstdio>

#include "developer/methodeditor.h"
#include "store/interobj.h"
#include "store/storeexcept.h"

// Both start disabled: the window's command enabling turns them on.
TDeleteGadget::TDeleteGadget(TMethodEditor& editor)
    : THintGadget(TMethodEditor::CmDelete, TMethodEditor::CmDelete, nullptr, Command, false),
      editor_(editor) {}

const char* TDeleteGadget::getHintText(int& owned) {
  owned = 0;
  return editor_.methodRequiresChecking() || editor_.isAdding() ? "Discard current edits"
                                                                : "Delete current member";
}

TGotoProtoGadget::TGotoProtoGadget(TMethodEditor& editor)
    : THintGadget(TMethodEditor::CmGotoDefiner, TMethodEditor::CmGotoDefiner, nullptr, Command, false),
      editor_(editor) {}

const char* TGotoProtoGadget::getHintText(int& owned) {
  owned = 0;
  InterObjRep* definer = nullptr;
  try {
    definer = editor_.DefiningObject();
  } catch (const StoreException&) {
    definer = nullptr;  // an object that went away defines nothing
  }
  if (!definer) {
    hint_ = "Goto method definer: <none>";
  } else if (definer == editor_.CurrentObject()) {
    hint_ = "Goto method definer: Me";
  } else {
    char text[80];
    std::snprintf(text, sizeof text, "Goto method definer: %.50s", definer->name());
    hint_ = text;
  }
  return hint_.c_str();
}
