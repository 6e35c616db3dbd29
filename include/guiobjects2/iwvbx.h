// IWVbx: the published "Vbx" (prototype parent "Control"), a host for one custom control
// of a VBX control file. The designer names the file ("VBXFileName") and the class in it
// ("VBXClassName"); when the host's window is set up, the VBX emulation library creates
// the control as a child filling the host, and from then on the control's own properties
// and events are members of the Basic object (iwvbx_bridge.cpp).
//
// The library is one per process, loaded on the first need by the system version
// (VbxLibrary::Load). `inited` counts the live hosts and stays offset by -100 until the
// library has been initialised: the first binding initialises it, the last host of an
// initialised library terminates it, and the next host initialises it again. A refused
// initialisation leaves the counter in the not-initialised range, so the next binding
// tries again.
//
// Mirrored properties ("Name" as the control's "CtlName", "Caption", "BackColor",
// "ForeColor", "Enabled", "Visible", "MousePointer") are written to the window first and
// then to the bound control, and read from the control, falling back to the window while
// unbound or when the control cannot answer.
//
// Extension members, while bound: a property read gives a value that reads the control
// once and writes every assignment straight back (VbxPropertyValue); the control's events
// arrive as message 0x0360 and are raised by name with converted arguments, mouse
// positions in the host's scale units. Event argument types 4 (double) and 5 (C string)
// are our library's own additions: they arrive as Double and String. Types 0 and 7 and
// above fail with "VBX event has unhandled arg type"; a basic-string property fails with
// "VBX Bstr values not handled yet"; a property of a type the host does not know fails
// with the store's "no value" naming it. A notification is read only when it names this
// host's control, the event is one of the control's and its argument count is the
// event's own.
//
// Stream block (revision 1): the control's block, then the file and class names as
// stream strings (a 32-bit length counting the terminating zero, 0 for none, then the
// bytes). None of the control's own values are stored: it comes back with its defaults.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "guiobjects1/iwcontrol.h"
#include "guiobjects2/oviui2_api.h"
#include "utils/rwcstring.h"
#include "vbx/vbxapi.h"

struct VbxLibrary;

// One event of the bound control, in the control's event order.
struct VbxEventEntry {
  HEVENTINFO info = 0;
  RWCString name;     // at most 64 bytes
  int standard = -1;  // position among kStandardEvents, -1 for the control's own events

  // The ten events every window has: a bridge lists only the others.
  static const char* const kStandardEvents[10];
  enum Standard { kMouseDown, kMouseMove, kMouseUp, kClick, kDblClick };
  // The entry of event `event` of control hctl (asserts "hctl" for an unbound host).
  void fill(VbxLibrary& lib, HCTL hctl, int event);
};

class OVIUI2_API IWVbx : public POClass<IWVbx, IWControl> {
 public:
  explicit IWVbx(IUnknown* outer);
  ~IWVbx() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  // Live hosts, offset by -100 until the library is initialised (0 or more: initialised).
  static int32_t inited;
  // The process's library, loaded on the first call; tests swap its entry points.
  static VbxLibrary& Library();
  // VBXInit32 / VBXTerm32 through a complete library only (false otherwise).
  static bool InitLibrary();
  static bool TermLibrary();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // The control's settings and the two names; never the binding.
  void clone(const IInterObj& source) override;

  // ---- extension members (the bridge) ----
  Value* eval(const char* name, unsigned char kind, const ValueList* args, int* found) override;
  void getExtEventList(RWCString& out) override;
  int getExtEventProto(const char* event, RWCString& proto, int& resultType) override;
  int getExtPropertyCount() override;
  void getExtPropertyName(int i, RWCString& out) override;
  int hasExtProperty(const char* name) override;

  // ---- the window ----
  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void CleanupWindow() override;
  void EvSize(uint sizeType, TSize& size);
  // Message 0x0360 from the library: the control's event.
  LRESULT EvVbxEvent(WPARAM hctl, LPARAM block);
  // Creates the control for the stored names (the names must both be set).
  void CreateAndBind();

  // ---- properties ----
  void pdSetCaption(const char* caption) override;
  ValStringRep* pdGetCaption();
  ValStringRep* pdGetName();
  void pdSetName(const char* name);
  long pdGetBackColor();
  void pdSetBackColor(long color);
  long pdGetForeColor();
  void pdSetForeColor(long color);
  long pdGetEnabled();
  void pdSetEnabled(long on);
  long pdGetVisible();
  void pdSetVisible(long on);
  long pdGetMousePointer();
  void pdSetMousePointer(long pointer);
  ValStringRep* pdGetVBXFileName();
  void pdSetVBXFileName(const char* name);
  ValStringRep* pdGetVBXClassName();
  void pdSetVBXClassName(const char* name);
  long pdGetHCtl() { return (long)hctl_; }

  // ---- methods ----
  void imRefresh();
  short imAddItem(short index, const char* item);
  short imRemoveItem(short index);
  short imTextUnload(const char* indent, ValString* cmds);

  HCTL hctl() const { return hctl_; }
  int eventCount() const { return (int)events_.size(); }
  const std::string* fileName() const { return fileName_.get(); }
  const std::string* className() const { return className_.get(); }

  static IWVbx* Native(InterObjRep* obj) { return POClass<IWVbx, IWControl>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWVbx);

 private:
  void unbind();
  // Reads of the mirrored properties; false while unbound or when the control refuses.
  bool readShort(const char* name, long& out);
  bool readLong(const char* name, long& out);
  bool readText(const char* name, std::string& out);
  void writeNumber(const char* name, long value);
  void writeText(const char* name, const char* text);

  HCTL hctl_ = 0;
  std::unique_ptr<std::string> fileName_;   // null: never set
  std::unique_ptr<std::string> className_;  // null: never set
  std::vector<VbxEventEntry> events_;
};
