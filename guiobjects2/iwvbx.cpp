// IWVbx: the published "Vbx": the process's VBX library and its initialisation count,
// binding at window set-up, the mirrored properties, the methods, the stream block.
#include "guiobjects2/iwvbx.h"

#include <cstring>

#include "guiobjects1/iwscreen.h"
#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/storeapp.h"
#include "store/types.h"
#include "store/valstring.h"
#include "vbx/vbxloader.h"
#include "winlib/applicat.h"

Faultp<InterObjRep>* IWVbx::PO_Object = nullptr;
const POClassRow& IWVbx::PO_Row() { return DllInstance::Row(kOviui2Vbx); }

int32_t IWVbx::inited = -100;

// Own entries, then the control's search (which ends in the library control's).
DEFINE_RESPONSE_TABLE1(IWVbx, IWControl)
EV_WM_SIZE, EV_MESSAGE(VBX_EVENT_MESSAGE, EvVbxEvent), WL_MSG(WM_SETFOCUS, HandleW, EvSetFocus),
    WL_MSG(WM_KILLFOCUS, HandleW, EvKillFocus), END_RESPONSE_TABLE;

namespace {

const char kAppName[] = "Orvanel";
const int kTextLimit = 256;  // bytes copied of a string property or argument

HINSTANCE AppInstance() {
  TApplication* app = GetApplicationObject();
  return app ? app->GetInstance() : ::GetModuleHandleA(nullptr);
}

// A copy of text, or null for null.
std::unique_ptr<std::string> CopyOf(const char* text) {
  return text ? std::make_unique<std::string>(text) : nullptr;
}

bool NonEmpty(const std::unique_ptr<std::string>& s) { return s && !s->empty(); }

// A stored name as the stream's string form: a 32-bit length counting the terminating
// zero (0 for none), then the bytes with the zero.
void WriteName(OCLStream& s, const std::unique_ptr<std::string>& name) {
  if (!name) {
    s.write((ULONG)0);
    return;
  }
  s.write((ULONG)(name->size() + 1));
  s.write(name->c_str(), (ULONG)(name->size() + 1));
}

std::unique_ptr<std::string> ReadName(OCLStream& s) {
  char* text = nullptr;
  s.read(&text);
  std::unique_ptr<char[]> hold(text);
  return CopyOf(text);
}

}  // namespace

// ---- the library ----

VbxLibrary& IWVbx::Library() {
  static VbxLibrary* lib = [] {
    VbxLibrary* l = new VbxLibrary;  // kept for the process: controls may outlive any host
    l->Load();
    return l;
  }();
  return *lib;
}

bool IWVbx::InitLibrary() {
  VbxLibrary& lib = Library();
  return lib.complete && lib.VBXInit32 && lib.VBXInit32(AppInstance(), kAppName);
}

bool IWVbx::TermLibrary() {
  VbxLibrary& lib = Library();
  return lib.complete && lib.VBXTerm32 && lib.VBXTerm32();
}

// ---- life ----

IWVbx::IWVbx(IUnknown* outer) : POClass(outer) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // Every host since the last termination had gone: initialise again. A refusal puts the
  // count back below 0, so the next binding tries once more.
  if (inited++ == 0 && !InitLibrary()) inited -= 100;
}

IWVbx::~IWVbx() {
  if (inited-- == 1) TermLibrary();
  unbind();
}

void IWVbx::PO_DeclareFields(SignatureRep& sig) {
  PO_FindEnum("Boolean");
  PO_FindEnum("MousePointerSelector");
  PO_Property(sig, "Name", kTypeString, &IWVbx::pdSetName, &IWVbx::pdGetName);
  PO_Property(sig, "Caption", kTypeString, &IWWindow::pdSetCaption, &IWVbx::pdGetCaption);
  PO_Property(sig, "BackColor", kTypeLong, &IWVbx::pdSetBackColor, &IWVbx::pdGetBackColor);
  PO_Property(sig, "ForeColor", kTypeLong, &IWVbx::pdSetForeColor, &IWVbx::pdGetForeColor);
  PO_EnumProperty(sig, "Enabled", "Boolean", &IWVbx::pdSetEnabled, &IWVbx::pdGetEnabled);
  PO_EnumProperty(sig, "Visible", "Boolean", &IWVbx::pdSetVisible, &IWVbx::pdGetVisible);
  PO_EnumProperty(sig, "MousePointer", "MousePointerSelector", &IWVbx::pdSetMousePointer,
                  &IWVbx::pdGetMousePointer);
  PO_Property(sig, "VBXFileName", kTypeString, &IWVbx::pdSetVBXFileName, &IWVbx::pdGetVBXFileName);
  PO_Property(sig, "VBXClassName", kTypeString, &IWVbx::pdSetVBXClassName, &IWVbx::pdGetVBXClassName);
  PO_Property(sig, "HCtl", kTypeLong, nullptr, &IWVbx::pdGetHCtl);
  PO_Method(sig, "Sub Refresh()", &IWVbx::imRefresh);
  PO_Method(sig, "Function AddItem(ByVal index as integer, ByVal item as String) as Integer", &IWVbx::imAddItem);
  PO_Method(sig, "Function RemoveItem(ByVal index as Integer) as Integer", &IWVbx::imRemoveItem);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer", &IWVbx::imTextUnload);
  PO_DeclareFocusAndKeyEvents(sig);
}

// Both names are read before either is kept, so a torn block changes nothing.
POApply IWVbx::PO_Stage(OCLStream& s, unsigned) {
  // Held shared while staged: the apply step is copyable.
  std::shared_ptr<std::string> file = ReadName(s);
  std::shared_ptr<std::string> cls = ReadName(s);
  return [=]() {
    fileName_.reset(file ? new std::string(*file) : nullptr);
    className_.reset(cls ? new std::string(*cls) : nullptr);
  };
}

void IWVbx::PO_Write(OCLStream& s) {
  WriteName(s, fileName_);
  WriteName(s, className_);
}

void IWVbx::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the control's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWVbx::clone(const IInterObj& source) {
  const IWVbx* from = dynamic_cast<const IWVbx*>(&source);
  if (!from) return;
  IWControl::clone(source);
  fileName_ = from->fileName_ ? std::make_unique<std::string>(*from->fileName_) : nullptr;
  className_ = from->className_ ? std::make_unique<std::string>(*from->className_) : nullptr;
}

// ---- binding ----

void IWVbx::SetupWindow() {
  IWControl::SetupWindow();
  if (NonEmpty(fileName_) && NonEmpty(className_)) CreateAndBind();
}

void IWVbx::CreateAndBind() {
  if (inited < 0) {
    if (!InitLibrary()) return;  // no library, or it refused: the host stays unbound
    inited += 100;
    StoreApplication::AlterMessageLoop(0);
  }
  unbind();
  VbxLibrary& lib = Library();
  hctl_ = lib.VBXCreate(HWindow, Attr.Id, fileName_->c_str(), className_->c_str(), Title ? Title : "", 0, 0,
                        0, Attr.W, Attr.H, 0);
  if (!hctl_) {
    // The form still loads; the reason reaches the user through the store.
    int code = lib.VBXGetLastError();
    char text[kTextLimit] = "";
    lib.VBXGetErrorTextBuf(code, text, sizeof text);
    StoreException e(std::string(text) + " (" + *fileName_ + ", " + *className_ + ")");
    if (InterObjRep* me = storeObj()) e.setObjectName(me->name());
    e.setMemberName("VBXFileName");
    StoreApplication::HandleException(e);
    return;
  }
  lib.VBXSetPropByName(hctl_, "CtlName", (LONG_PTR)(Title ? Title : ""));
  int n = lib.VBXGetNumEvents(hctl_);
  events_.resize(n > 0 ? (size_t)n : 0);
  for (int i = 0; i < (int)events_.size(); ++i) events_[(size_t)i].fill(lib, hctl_, i);
}

void IWVbx::unbind() { events_.clear(); }

// The control dies with its parent window; its event table stays until the next binding.
void IWVbx::Destroy(int retVal) {
  hctl_ = 0;
  IWControl::Destroy(retVal);
}

// The host's window can also go with its parent's, without Destroy.
void IWVbx::CleanupWindow() {
  hctl_ = 0;
  IWControl::CleanupWindow();
}

// The new client size, in twips: the control base's twips are stale while a move of the
// host's own is under way (it stores them after the window has moved).
void IWVbx::EvSize(uint sizeType, TSize& size) {
  IWControl::EvSize(sizeType, size);
  if (!hctl_) return;
  int cx = (int)(size.cx * (double)IWScreen::TwipsPerPixelX());
  int cy = (int)(size.cy * (double)IWScreen::TwipsPerPixelY());
  Library().VBXMethodMove(hctl_, 0, 0, cx, cy);
}

// ---- the mirrored properties ----

bool IWVbx::readShort(const char* name, long& out) {
  int16_t v = 0;
  if (!hctl_ || Library().VBXGetPropByName(hctl_, name, &v) != VBXERR_NONE) return false;
  out = v;
  return true;
}

bool IWVbx::readLong(const char* name, long& out) {
  int32_t v = 0;
  if (!hctl_ || Library().VBXGetPropByName(hctl_, name, &v) != VBXERR_NONE) return false;
  out = v;
  return true;
}

bool IWVbx::readText(const char* name, std::string& out) {
  VbxLibrary& lib = Library();
  HSZ h = 0;
  if (!hctl_ || lib.VBXGetPropByName(hctl_, name, &h) != VBXERR_NONE) return false;
  char text[kTextLimit] = "";
  lib.VBXGetCStringBuf(h, text, sizeof text);
  lib.VBXDestroyCString(h);
  out = text;
  return true;
}

void IWVbx::writeNumber(const char* name, long value) {
  if (hctl_) Library().VBXSetPropByName(hctl_, name, (LONG_PTR)value);
}

void IWVbx::writeText(const char* name, const char* text) {
  if (hctl_) Library().VBXSetPropByName(hctl_, name, (LONG_PTR)(text ? text : ""));
}

ValStringRep* IWVbx::pdGetName() {
  std::string text;
  if (readText("CtlName", text)) return new ValStringRep(text);
  return IWWindow::pdGetName();
}

void IWVbx::pdSetName(const char* name) {
  IWWindow::pdSetName(name);
  writeText("CtlName", name);
}

ValStringRep* IWVbx::pdGetCaption() {
  std::string text;
  if (readText("Caption", text)) return new ValStringRep(text);
  return IWWindow::pdGetCaption();
}

void IWVbx::pdSetCaption(const char* caption) {
  IWWindow::pdSetCaption(caption);
  writeText("Caption", caption);
}

long IWVbx::pdGetBackColor() {
  long v;
  return readLong("BackColor", v) ? v : IWWindow::pdGetBackColor();
}

void IWVbx::pdSetBackColor(long color) {
  IWWindow::pdSetBackColor(color);
  writeNumber("BackColor", color);
}

long IWVbx::pdGetForeColor() {
  long v;
  return readLong("ForeColor", v) ? v : IWWindow::pdGetForeColor();
}

void IWVbx::pdSetForeColor(long color) {
  IWWindow::pdSetForeColor(color);
  writeNumber("ForeColor", color);
}

long IWVbx::pdGetEnabled() {
  long v;
  return readShort("Enabled", v) ? v : IWWindow::pdGetEnabled();
}

void IWVbx::pdSetEnabled(long on) {
  IWWindow::pdSetEnabled(on);
  writeNumber("Enabled", on ? -1 : 0);
}

long IWVbx::pdGetVisible() {
  long v;
  return readShort("Visible", v) ? v : IWWindow::pdGetVisible();
}

void IWVbx::pdSetVisible(long on) {
  IWWindow::pdSetVisible(on);
  writeNumber("Visible", on ? -1 : 0);
}

long IWVbx::pdGetMousePointer() {
  long v;
  return readShort("MousePointer", v) ? v : IWWindow::pdGetMousePointer();
}

void IWVbx::pdSetMousePointer(long pointer) {
  IWWindow::pdSetMousePointer(pointer);
  writeNumber("MousePointer", pointer);
}

ValStringRep* IWVbx::pdGetVBXFileName() { return new ValStringRep(fileName_ ? fileName_->c_str() : ""); }

void IWVbx::pdSetVBXFileName(const char* name) {
  fileName_ = CopyOf(name);
  changed();
}

ValStringRep* IWVbx::pdGetVBXClassName() { return new ValStringRep(className_ ? className_->c_str() : ""); }

void IWVbx::pdSetVBXClassName(const char* name) {
  className_ = CopyOf(name);
  changed();
}

// ---- methods ----

void IWVbx::imRefresh() {
  if (hctl_) Library().VBXMethodRefresh(hctl_);
}

short IWVbx::imAddItem(short index, const char* item) {
  return hctl_ ? (short)Library().VBXMethodAddItem(hctl_, index, item ? item : "") : 0;
}

short IWVbx::imRemoveItem(short index) { return hctl_ ? (short)Library().VBXMethodRemoveItem(hctl_, index) : 0; }

short IWVbx::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"VBXFileName", "VBXClassName", nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWControl::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent, *cmds);
  return -1;
}
