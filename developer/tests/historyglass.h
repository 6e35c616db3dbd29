// The test glass whose hooks put their edits into the editors' shared history, as the
// form editor's glass does: a control made from a template and a control deleted go
// through the create and delete actors, the geometric actions become undo items. It
// purges its items when it goes. A form of three buttons under edit carries it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "developer/createdeleteactor.h"
#include "developer/objecteditormgr.h"
#include "developer/undoglassactor.h"
#include "glasskit.h"
#include "store/storeexcept.h"

namespace historykit {

using namespace glasskit;

class HistoryGlass : public LogGlass {
 public:
  HistoryGlass(TWindow* client, InterObjRep* host) : LogGlass(client), host(host) {}
  ~HistoryGlass() override { ObjectEditorMgr::PurgeUndoItems(this); }

  // A control of the chosen template at the rectangle (pixels), named on the template's
  // pattern; the template is used once.
  TWindow* MakeControl(const TRect& r) override {
    log.push_back("make " + Text(r));
    InterObjRep* from = templ;
    templ = nullptr;
    if (!from) return nullptr;
    try {
      PrimInterObj obj(from, 254, 4);
      IWWindow* w = IWWindow::Native(obj.get());
      if (!w) return nullptr;
      w->imMove(float(r.left * 15), float(r.top * 15), float(r.Width() * 15), float(r.Height() * 15));
      const std::string name = host->uniqueName(obj->getPatternName().c_str());
      auto* item = new CreateActor(this, host, obj.get(), name.c_str());
      ObjectEditorMgr::AddUndoItem(item);
      return IWWindow::Native(item->Object());
    } catch (StoreException& e) {
      errors.push_back(e.what());
      return nullptr;
    }
  }
  void RemoveControl(TWindow* w) override {
    log.push_back("remove");
    removed.push_back(w);
    IWWindow* control = dynamic_cast<IWWindow*>(w);
    if (!control || !control->storeObj()) return;
    try {
      ObjectEditorMgr::AddUndoItem(new DeleteActor(this, host, control->storeObj()));
    } catch (StoreException& e) {
      errors.push_back(e.what());
    }
  }
  void RecordMoveSize(const TRect& before, const TRect& after) override {
    ObjectEditorMgr::AddUndoItem(new UndoMoveSizeActor(this, Selection(), before, after));
  }
  void RecordSpacing(const TRect& frame, int share, int gap, int direction) override {
    ObjectEditorMgr::AddUndoItem(new UndoSpacingActor(this, Selection(), frame, share, gap, direction));
  }
  void RecordAlign(const TRect& frame, unsigned flags) override {
    ObjectEditorMgr::AddUndoItem(new UndoAlignActor(this, Selection(), frame, flags));
  }
  void RecordArrangement(const GlassArray& a) override {
    ObjectEditorMgr::AddUndoItem(new UndoConfigureActor(this, Selection(), a));
  }

  // Run once at the next report of a changed selection, as a handler of the report does.
  void SelectionChanged(TWindow* first) override {
    LogGlass::SelectionChanged(first);
    if (!onReport) return;
    std::function<void()> run = std::move(onReport);
    onReport = nullptr;
    run();
  }

  InterObjRep* host;
  std::function<void()> onReport;
  InterObjRep* templ = nullptr;     // the template of the next control; null: none
  std::vector<std::string> errors;  // the store's refusals
};

// The shared history, emptied (its items destroyed) with both limits back at 5.
inline void ClearHistory() {
  ObjectUndoManager& h = ObjectEditorMgr::UndoHistory();
  h.setUndoLimit(0);
  h.setUndoLimit(5);
  h.setRedoLimit(5);
}

// A form with buttons B1..B3 at (20 + 100 i, 20), 80 x 30 pixels, under a HistoryGlass.
struct HistoryForm {
  IWForm* form = nullptr;
  InterObjRep* obj = nullptr;
  TWindow* client = nullptr;
  HistoryGlass* glass = nullptr;

  explicit HistoryForm(const std::string& extra = "") {
    static int n = 0;
    form = MakeForm("UndoForm" + std::to_string(++n),
                    "  Type B1 From Button\n  End Type\n  Type B2 From Button\n  End Type\n"
                    "  Type B3 From Button\n  End Type\n" +
                        extra);
    if (!form) return;
    obj = form->storeObj();
    form->imMove(0, 0, 7500, 4500);
    for (int i = 0; i < 3; ++i) {
      IWWindow* b = Button(i);
      if (b) b->imMove(float(15 * (20 + 100 * i)), 300, 1200, 450);
    }
    client = form->BeginEdit();
    if (!client) return;
    glass = new HistoryGlass(client, obj);
    glass->Create();
    ::SetForegroundWindow(form->HWindow);
    Pump(100);
  }
  ~HistoryForm() { End(); }
  // Editing ends: the glass goes (purging its items), then the form.
  void End() {
    if (glass) {
      glass->Destroy();
      delete glass;
      glass = nullptr;
    }
    if (form && obj && !obj->isDestroyed()) {
      form->EndEdit();
      obj->Destroy();
    }
    form = nullptr;
  }
  IWWindow* Button(int i) const { return Control(("B" + std::to_string(i + 1)).c_str()); }
  IWWindow* Control(const char* name) const {
    InterObjRep* o = obj ? obj->findEmbed(name) : nullptr;
    return o ? IWWindow::Native(o) : nullptr;
  }
  TRect Outer(TWindow* w) const { return glass->OuterRect(w->HWindow); }
  // The form's controls as the screen shows them: the names of the client's child
  // windows that stand for an object, in name order.
  std::vector<std::string> OnScreen() const {
    std::vector<std::string> names;
    for (HWND h = ::GetWindow(client->HWindow, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      IWWindow* w = dynamic_cast<IWWindow*>(TWindow::GetWindowPtr(h));
      if (w && w->storeObj() && ::IsWindowVisible(h)) names.push_back(w->storeObj()->name());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// What the published "ObjectEditorMgr" shows of the history.
inline std::string Manager(const char* member) {
  InterObjRep* mgr = ObjectStore::find("ObjectEditorMgr");
  if (!mgr) return "<no ObjectEditorMgr>";
  ValuePtr v;
  v.adopt(mgr->evalIMember(member, nullptr));
  return v ? v->asString().str() : "<null>";
}
inline std::string NextUndo() { return Manager("NextUndoItem"); }
inline std::string NextRedo() { return Manager("NextRedoItem"); }
inline int Cursor() { return std::atoi(Manager("curUndoIndex").c_str()); }

inline void PublishOvdev() {
  static bool done = [] {
    TestApp();
    ObjectStore::PublishObjectDLL("ovdev");
    return true;
  }();
  (void)done;
}

}  // namespace historykit
