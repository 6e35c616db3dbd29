// FormGlass: the form editor's glass: controls made, copied and deleted through the undo
// actors, the geometric actions recorded, the notices passed to the form editor.
#include "developer/formglass.h"

#include <algorithm>
#include <string>

#include "developer/createdeleteactor.h"
#include "developer/iformeditor.h"
#include "developer/objecteditormgr.h"
#include "developer/undoglassactor.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/iwwindow.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

const char kSource[] = "IFORMED2";

// The task-modal boxes of the developer tools.
const unsigned kAskStyle = 0x2023;    // Yes/No/Cancel, question
const unsigned kRefuseStyle = 0x2030;  // OK, exclamation

#define FORMGLASS_ASSERT(cond, text) ((cond) ? (void)0 : utilsAssert(text, kSource, __LINE__))

IWWindow* WindowOf(InterObjRep* obj) { return obj ? IWWindow::Native(obj) : nullptr; }
InterObjRep* ObjectOf(TWindow* window) {
  IWWindow* w = dynamic_cast<IWWindow*>(window);
  return w ? w->storeObj() : nullptr;
}

// Templates whose size is their own rather than the drawn one: forms and object boxes.
bool SizedByTemplate(InterObjRep* templ) {
  if (IWWindow::IsAForm(templ)) return true;
  InterObjRep* box = ObjectStore::find("ObjectBox");
  return box && templ->canBeTreatedAs(box);
}

// The copies of a form's control that the forms derived from it hold (at any depth): they
// came with the field and go with it. A derived form that defines the name itself keeps its
// own control.
struct HeldCopy {
  InterObjRep* form;
  InterObjRep* control;
};

void CollectHeldCopies(InterObjRep* host, const char* name, std::vector<HeldCopy>& out) {
  for (int i = 0; i < host->numChildren(); ++i) {
    InterObjRep* derived = host->child(i);
    if (derived->isDestroyed() || derived->definesField(name)) continue;
    if (InterObjRep* copy = derived->findEmbed(name)) out.push_back({derived, copy});
    CollectHeldCopies(derived, name, out);
  }
}

// The names of the objects derived from the control or from one of its copies: they would
// be left deriving from a destroyed object, so the control stays.
std::string DependentsOf(InterObjRep* control, const std::vector<HeldCopy>& copies) {
  std::string names;
  auto add = [&](InterObjRep* of) {
    for (int i = 0; i < of->numChildren(); ++i)
      if (!of->child(i)->isDestroyed()) names += std::string(names.empty() ? "" : ", ") + of->child(i)->fullName();
  };
  add(control);
  for (const HeldCopy& c : copies) add(c.control);
  return names;
}

// A window's place in its parent's client pixels: its rectangle, or for a window made
// inside its place (a list box, inset and fitted to whole lines) the place it keeps.
TRect PlacedRect(TWindow* w) {
  IWWindow* published = dynamic_cast<IWWindow*>(w);
  if (published && published->windowInset())
    return TRect(w->Attr.X, w->Attr.Y, w->Attr.X + w->Attr.W, w->Attr.Y + w->Attr.H);
  RECT r;
  ::GetWindowRect(w->HWindow, &r);
  ::MapWindowPoints(nullptr, ::GetParent(w->HWindow), (POINT*)&r, 2);
  return TRect(r);
}

// Where a new control is made: its window attributes, before it has a window.
void PresetRect(IWWindow* w, const TRect& r) {
  w->Attr.X = r.left, w->Attr.Y = r.top;
  w->Attr.W = r.Width(), w->Attr.H = r.Height();
}

// The control, now in the form, keeps rect (client pixels) in its geometry too: in the
// form's units, as the properties and the saved form read it.
void KeepRect(IWWindow* control, InterObjRep* host, const TRect& r) {
  IWWindow* form = WindowOf(host);
  if (!form) return;
  float left = 0, top = 0, right = 0, bottom = 0;
  form->Pixels2Units(TPoint(r.left, r.top), left, top);
  form->Pixels2Units(TPoint(r.right, r.bottom), right, bottom);
  control->imMove(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

}  // namespace

FormGlass::FormGlass(TWindow* client, IFormEditor* editor) : TGlass(client), editor_(editor) {}

FormGlass::~FormGlass() {
  if (editor_) editor_->GlassGone(this);
}

void FormGlass::CleanupWindow() {
  Hold hold(this);  // the editor lets go of the glass here, inside its window's end
  TGlass::CleanupWindow();
  if (editor_) editor_->GlassWindowGone(this);
}

void FormGlass::SelectQuietly(TWindow* window) {
  quiet_ = true;
  Select(window, false);
  quiet_ = false;
}

void FormGlass::Reselect(TWindow* window) {
  if (keepSelection_) return;
  const auto& sel = Selection();
  if (std::find(sel.begin(), sel.end(), window) == sel.end()) Select(window, true);
}

void FormGlass::RemoveUnselected(TWindow* control) {
  const bool outer = !keepSelection_;
  keepSelection_ = true;
  Hold hold(this);  // a prototype's question runs a message loop
  RemoveControl(control);
  if (outer) keepSelection_ = false;
}

TWindow* FormGlass::MakeControl(const TRect& band) {
  if (!editor_) return nullptr;
  try {
    // The editors hear of the control once it stands where it was drawn, recorded.
    StoreApplication::NotifyBatch batch;
    InterObjRep* templ = editor_->TakeAddObject();
    if (!templ) return nullptr;
    InterObjRep* host = editor_->CurForm();
    FORMGLASS_ASSERT(host, "host.is()");
    PrimInterObj obj(templ, 254, 4);
    IWWindow* made = WindowOf(obj.get());
    FORMGLASS_ASSERT(made, "isAWindow(templateObj)");
    // The template's own pattern ("Button1" -> "Button"), whatever holds the template.
    const std::string name = host->uniqueName(templ->getPatternName().c_str());
    made->pdSetCaption(name.c_str());

    TRect rect = band;
    const bool sized = SizedByTemplate(templ);
    const bool resizes = obj->findField("Resize") || host->findField((name + "_Resize").c_str());
    if (sized && !resizes) {
      IWWindow* copyWin = WindowOf(templ);
      FORMGLASS_ASSERT(copyWin, "copyWin");
      const int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
      const int w = tx > 0 ? copyWin->twipsWidth() / tx : 0, h = ty > 0 ? copyWin->twipsHeight() / ty : 0;
      if (w != 0 && h != 0) rect = TRect(band.left, band.top, band.left + w, band.top + h);
    }
    PresetRect(made, rect);

    auto* actor = new CreateActor(this, host, obj.get(), name.c_str());
    ObjectEditorMgr::AddUndoItem(actor);
    ObjectEditorMgr::NoteEdited(host);
    IWWindow* newEmbedWin = WindowOf(actor->Object());
    FORMGLASS_ASSERT(newEmbedWin, "newEmbedWin");
    KeepRect(newEmbedWin, host, rect);
    // A form or box that lays itself out learns its size once.
    if (sized && resizes && newEmbedWin->HWindow)
      ::SendMessageA(newEmbedWin->HWindow, WM_SIZE, 0, MAKELPARAM(rect.Width(), rect.Height()));
    batch.End();
    return newEmbedWin;
  } catch (TerminateExecution&) {
    // The debugger's stop ended a handler the editors ran on hearing of the control: that
    // is no failure (the control stands, recorded), and the drawing goes no further.
    return nullptr;
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
    return nullptr;
  }
}

// A deletion asked of a glass whose editing has ended (Basic run by an earlier step of the
// same command ended it) is refused in a box rather than dropped.
void FormGlass::RefuseEnded(TWindow* control) {
  InterObjRep* embed = TGlass::Alive(control) ? ObjectOf(control) : nullptr;
  StoreException refusal("The editing of the form ended: '" + std::string(embed ? embed->name() : "the control") +
                         "' was not deleted.");
  StoreApplication::HandleException(refusal);
}

void FormGlass::RemoveControl(TWindow* control) {
  if (!editor_ || !InUse()) {
    RefuseEnded(control);
    return;
  }
  Hold hold(this);  // the steps run Basic (the selection's report, the prototype's box)
  FORMGLASS_ASSERT(control, "oldControl");
  InterObjRep* host = editor_->CurForm();
  FORMGLASS_ASSERT(host, "host.is()");
  InterObjRep* embed = ObjectOf(control);
  FORMGLASS_ASSERT(embed, "embed.is()");
  const InterObj heldHost(host), heldEmbed(embed);
  // A prototype is a control others inherit: a published class's, or one of a form that
  // other forms derive from, or one objects derive from. Its deletion cannot be undone.
  std::vector<HeldCopy> copies;
  CollectHeldCopies(host, embed->name(), copies);
  const bool prototype = embed->isPrototype() || host->numChildren() > 0 || embed->numChildren() > 0;
  if (prototype) {
    const std::string dependents = DependentsOf(embed, copies);
    if (!dependents.empty()) {
      StoreApplication::MessageBox(
          nullptr, ("'" + embed->fullName() + "' cannot be deleted: other objects derive from it (" + dependents + ").")
                       .c_str(),
          "Cannot Delete", kRefuseStyle);
      if (editor_ && InUse()) Reselect(control);
      return;
    }
    const int answer = StoreApplication::MessageBox(
        nullptr, "Prototype object deletions cannot be undone.\n\n Ok to continue?", "Destroy Prototype", kAskStyle);
    if (!editor_ || !InUse() || host->isDestroyed()) {  // the editing ended while the box was up
      if (answer == IDYES) RefuseEnded(control);
      return;
    }
    if (answer != IDYES) {
      Reselect(control);
      return;
    }
  }
  try {
    auto* actor = new DeleteActor(this, host, embed);
    if (prototype) {
      delete actor;  // the control goes for good, with no undo item, and its copies too
      for (const HeldCopy& c : copies) {
        InterObjRef held(c.control);
        c.form->removeEmbed(c.control);
        c.control->Destroy();
        ObjectEditorMgr::NoteEdited(c.form);
      }
    } else {
      ObjectEditorMgr::AddUndoItem(actor);
    }
    ObjectEditorMgr::NoteEdited(host);
  } catch (StoreException& e) {
    // The form keeps the control, and the glass its selection. Only a control a form it
    // derives from defines is an inherited one; other refusals say why themselves.
    const bool editing = editor_ && InUse() && !host->isDestroyed() && !embed->isDestroyed();
    if (editing && !host->definesField(embed->name()) && host->findDefiningObject(embed->name()))
      StoreApplication::MessageBox(nullptr, "Cannot delete inherited controls.", "Cannot Delete", kRefuseStyle);
    else
      StoreApplication::HandleException(e);
    if (editing && TGlass::Alive(control)) Reselect(control);
  }
}

TWindow* FormGlass::DuplicateControl(TWindow* control, const TRect& rect) {
  if (!editor_) return nullptr;
  FORMGLASS_ASSERT(control, "oldControl");
  InterObjRep* host = editor_->CurForm();
  FORMGLASS_ASSERT(host, "host.is()");
  InterObjRep* embed = ObjectOf(control);
  FORMGLASS_ASSERT(embed, "embed.is()");
  IWWindow* oldIWWindow = WindowOf(embed);
  FORMGLASS_ASSERT(oldIWWindow, "oldIWWindow");
  // A copy of the control's own values under the control's class, not an object
  // derived from the control (whose field would name the control as its class).
  Faultp<InterObjRep> copy = embed->copy("", 254);
  IWWindow* made = WindowOf(copy.get());
  FORMGLASS_ASSERT(made, "isAWindow(templateObj)");
  TRect placed = PlacedRect(control);
  placed.Offset(0, rect.Height() + SharedGlassSettings().stepY);
  PresetRect(made, placed);
  const std::string name = host->uniqueName(embed->getPatternName().c_str());
  if (oldIWWindow->CaptionIsName()) made->pdSetCaption(name.c_str());

  auto* actor = new CreateActor(this, host, copy.get(), name.c_str());
  ObjectEditorMgr::AddUndoItem(actor);
  ObjectEditorMgr::NoteEdited(host);
  IWWindow* newEmbed = WindowOf(actor->Object());
  FORMGLASS_ASSERT(newEmbed, "isAWindow(newEmbed)");
  KeepRect(newEmbed, host, placed);
  return newEmbed;
}

void FormGlass::RecordMoveSize(const TRect& before, const TRect& after) {
  if (!editor_) return;
  ObjectEditorMgr::AddUndoItem(new UndoMoveSizeActor(this, Selection(), before, after));
}

void FormGlass::RecordSpacing(const TRect& frame, int share, int gap, int direction) {
  if (!editor_) return;
  ObjectEditorMgr::AddUndoItem(new UndoSpacingActor(this, Selection(), frame, share, gap, direction));
}

void FormGlass::RecordAlign(const TRect& frame, unsigned flags) {
  if (!editor_) return;
  ObjectEditorMgr::AddUndoItem(new UndoAlignActor(this, Selection(), frame, flags));
}

void FormGlass::RecordArrangement(const GlassArray& array) {
  if (!editor_) return;
  ObjectEditorMgr::AddUndoItem(new UndoConfigureActor(this, Selection(), array));
}

uint FormGlass::KeyReleased(uint key, bool shift) {
  return editor_ ? editor_->KeyReleased(key, shift, ControlHeld()) : 0;
}

void FormGlass::ControlDoubleClicked(TWindow* control, uint keys, const TPoint& point) {
  if (editor_) editor_->DoubleClicked(ObjectOf(control), keys, point);
}

// Every geometric action of the glass (done, undone or redone) ends here.
void FormGlass::EditFinished(TWindow* control) {
  if (control || !editor_) return;
  ObjectEditorMgr::NoteEdited(editor_->CurForm());
  editor_->ActionDone();
}

void FormGlass::SelectionChanged(TWindow* first) {
  if (quiet_ || !editor_) return;
  // The glass names the form by its client window when nothing is selected.
  InterObjRep* obj = first == Form() ? editor_->CurForm() : ObjectOf(first);
  editor_->SelectionReported(obj);
}
