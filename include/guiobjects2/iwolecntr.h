// IWOleCntr: the OLE container control ("Ole", prototype parent "Control"): a child
// window on a form that holds one embedded or linked OLE object, draws its picture,
// lists and runs its verbs, activates it in place on the form, and keeps it in the
// control storage of its module.
//
// The object: created by class name, from a file, as a link to a file, from a data
// object or through the platform's Insert Object dialog (ReplaceObject), loaded from
// the control's storage after the control's block was read (LoadOleObject) and saved
// into it each time the control is written (SaveObject). A replacement is made in a new
// storage first: only a success takes the old object and its storage away, so a refused
// paste or a cancelled dialog keeps what the control held. OLE failures that Basic sees
// go to OleException::Check naming the class or file.
//
// The server talks to three small COM objects of the control: the client site, the
// advise sink and the in-place site (IWOleInPlaceSite); each forwards to the control
// and counts through it, and answers E_UNEXPECTED once the control is gone.
//
// Control storage: where each control keeps its embedded or linked object, inside the
// compound file of the module that holds the control.
//
// The process-wide module table maps a module number (0-253) to the module's control
// store. The launcher's module storage object tells it when a module's storage opens
// (newModule), is written (writeModule) and goes (delModule). Inside a module's
// storage:
//
//   "OleControlStore"                        storage
//   "OleControlStore"/"NumberOfOleControls"  stream: revision (ULONG, 1), count (ULONG)
//   "OleControlStore"/<n>                    one storage per control, n in lower-case
//                                            hexadecimal ("%lx": 16 is "10")
//
// A control's storage number n starts at 1 and is never handed out twice in a module,
// also after its storage was destroyed (the count is the highest number so far). -1 is
// "no storage"; 0 is a temporary compound file, the storage of a control whose object
// belongs to no module (module 254), deleted when its last reference goes.
//
// Every element is opened with STGM_READWRITE | STGM_SHARE_EXCLUSIVE, created when
// missing, and read-only under a read-only parent. A read-only module storage that has
// no "OleControlStore" yet gets an entry without a control store: its controls find no
// storage (-1 and null answers) and writing it writes nothing.
//
// The table is not locked: it belongs to the thread that runs the object store.
//
// Stream block (revision 1), after the control's block: storage number (LONG), extent
// width and height in HIMETRIC (LONG each), draw aspect, size mode (ULONG each),
// allowed type (UCHAR), host name, class, source document (strings: ULONG length with
// the terminator, 0 for none, then the bytes). The verb and the OLE type are not kept.
// Writing ends by saving the held object into its storage: a server that cannot save
// fails the write (OleException), so the module's save reports it.
//
// Basic sees (after the control's members) "Verb", "Action" (runs one of the OleAction
// table; reads "No action"), "OleTypeAllowed", "HostName", "Class", "SourceDoc",
// "lpOleObject", "OleType", "AppIsRunning", "PasteOk", "Automate", "Text", "SizeMode",
// "ObjectVerbsIndex", "ObjectVerbsCount", "ObjectVerbs", "ObjectVerbFlags", and the
// methods SetData, GetData, GetPicture and TextUnload. The text unload writes, after the
// fields above, the storage number of a held object through the hidden "OleStorage"
// (saving the object first), and reading that line loads the object.
// "lpOleObject" is a Long: in a 64-bit build it carries only part of the pointer, but
// it reads non-zero whenever an object is held and 0 when none is. "Automate" is an "Automation" object bound by
// reference to the held object (it always sees the current one); a control going away
// rebinds it to a null slot of the library, so a kept one then answers as an empty
// control's does: every name found, no value. "Text" is the object's CF_TEXT data.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

#include "guiobjects1/iwcontrol.h"
#include "guiobjects1/iwoleinplacesite.h"
#include "guiobjects2/oviui2_api.h"

class InterObjRep;
class OCLStorage;
class IWForm;
class ValString;
class ValStringRep;

class OVIUI2_API IWOleCntr : public POClass<IWOleCntr, IWControl>, public IWOleInPlaceSite {
 public:
  static constexpr const char* kClassName = "OrvanelOle";
  // OleType: the kind of object held, and what paste and insertion may create.
  enum ole_types : unsigned char { kLinked = 0, kEmbedded = 1, kEither = 2, kEmpty = 3 };
  // OleSizeMode: how the picture fills the window.
  enum size_modes : unsigned long { kClip = 0, kStretch = 1, kAutosize = 2 };
  // Menu commands of the verb menu: kVerbCommand + verb.
  enum : unsigned { kVerbCommand = 300 };
  // The Insert Object dialog's flags: help, create new selected, new, from file, link.
  enum : unsigned long { kInsertFlags = 0xE3 };
  // Longest texts taken from the object: a source document, a user type or host name.
  enum : int { kDocumentChars = 1024, kNameChars = 256, kClassChars = 60 };

  enum : unsigned { MAX_MODULES = 254 };
  // The revision of "NumberOfOleControls" this code reads and writes.
  enum : unsigned long { kRevision = 1 };
  // STGM_READWRITE | STGM_SHARE_EXCLUSIVE.
  enum : unsigned long { kStorageMode = 0x12 };
  // Storage numbers that name no storage in a module.
  enum : long { kNoStorage = -1, kTemporaryStorage = 0 };

  // One module's entry (defined with the table).
  struct ModuleEntry;

  // --- the module table ---
  // Opens (or creates) the control store of module m inside moduleStorage and registers
  // it under m. A "NumberOfOleControls" of another revision throws ModuleOpenFailed
  // "OLE storage revision error", a cut one ModuleOpenFailed too, an OLE failure an
  // OleException; in every such case the slot stays empty. m must be below MAX_MODULES
  // and its slot empty (assertions).
  static void newModule(unsigned char m, OCLStorage& moduleStorage);
  // Writes module m's revision and count from the start of "NumberOfOleControls".
  // Commits nothing: the module's owner commits its storage.
  static void writeModule(unsigned char m);
  // Forgets module m: releases its moniker and control store and empties the slot.
  // Writes nothing (call writeModule first to keep the count).
  static void delModule(unsigned char m);
  // Gives module m a file moniker for path and answers it; the entry keeps the
  // reference, the caller gets none. Failures throw OleException.
  static IMoniker* renameModule(unsigned char m, const char* path);

  // --- the table as the launcher's module storage sees it ---
  // Whether m (any value) has an entry, and the entry itself (null when none).
  static bool hasModule(unsigned char m);
  static ModuleEntry* moduleEntry(unsigned char m);
  // The highest storage number handed out in module m (0 without an entry).
  static unsigned long controlCount(unsigned char m);
  // Whether module m's entry has a control store (false without an entry).
  static bool hasControlStore(unsigned char m);
  // A module saved under another name gets a second storage object while the first
  // still lives: detachModule takes the first one's entry out of the slot (null when
  // none) so that newModule can register the new storage; attachModule puts a detached
  // entry back into its empty slot; freeModule releases a detached entry. raiseCount
  // lifts m's count to at least count, so that a new storage carries the numbers the
  // old one has handed out.
  static ModuleEntry* detachModule(unsigned char m);
  static void attachModule(unsigned char m, ModuleEntry* entry);
  static void freeModule(ModuleEntry* entry);
  static unsigned long entryCount(const ModuleEntry* entry);
  static void raiseCount(unsigned char m, unsigned long count);

  // The storage name of number n ("%lx").
  static void StorageName(long n, char (&name)[16]);

  // --- the control ---
  explicit IWOleCntr(IUnknown* outer);
  // A control used only for its storage, whose object is object (tools and tests).
  explicit IWOleCntr(InterObjRep* object);
  ~IWOleCntr() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  // The control's object in the store (the module it lives in): the one given to the
  // storage-only constructor, else the store object.
  InterObjRep* controlObject() const { return object_ ? object_ : storeObj(); }
  void setControlObject(InterObjRep* object) { object_ = object; }

  // --- a control's storage ---
  // A storage for a new object of the control in module m: its number, with the
  // storage in *out holding one reference for the caller; -1 (and null) when there is
  // none. Module 254 gets a temporary compound file and the number 0.
  long addControl(IStorage** out, unsigned char m);
  // Destroys control storage n of the control's module. Nothing for module 254, a
  // module without a control store, or a number that names none (n below 1). The count
  // is not lowered.
  void rmControl(long n);
  // The same in module m (the module a moved control came from).
  void rmControlIn(unsigned char m, long n);
  // Control storage n of the control's module (created empty when missing), with one
  // reference for the caller; null for module 254, a module without a control store,
  // or n below 1.
  IStorage* getControlStg(long n);
  // The module's file moniker with one reference for the caller, or null.
  IMoniker* getFileMoniker();

  // --- the published class ---
  void PO_DeclareFields(SignatureRep& sig);
  // Reads and checks the control's own fields; they apply once the whole block is read.
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies another container's settings and its object into a storage of its own.
  void clone(const IInterObj& source) override;
  // Moves the object into a new storage of module m, then destroys the old one in the
  // module it came from. A target without a control store, or a server that cannot save
  // the object, raises a StoreException naming the control and the target; the control,
  // its object and its storage stay as they were.
  void attach(unsigned char module) override;

  // --- client site and advise sink ---
  // Saves the object into its storage; E_FAIL when empty.
  virtual HRESULT SaveObject();
  // The module's file moniker for OLEWHICHMK_CONTAINER; E_FAIL otherwise or without.
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out);
  virtual HRESULT OnShowWindow(BOOL show);
  virtual void OnClose();
  // Re-reads the extent; Autosize fits the window to it; repaints.
  virtual void OnViewChange(DWORD aspect, LONG index);

  // --- in-place site ---
  HWND SiteWindow() override { return HWindow; }
  HRESULT SiteQueryInterface(REFIID iid, void** out) override;
  HRESULT CanInPlaceActivate() override;
  HRESULT OnInPlaceActivate() override;
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position, LPRECT clip,
                           LPOLEINPLACEFRAMEINFO info) override;
  HRESULT OnPosRectChange(LPCRECT position) override;
  // Passes the object rectangle and the clip to the in-place object.
  void ResizeInPlace();
  // Ends the object's user interface and hides it.
  void DeselectObj();

  // --- the object ---
  // The object's rectangle in the control's pixels: its extent from the top left.
  void GetObjRect(TRect& r);
  // Runs verb on the object in the control's window; E_POINTER when empty.
  HRESULT DoVerb(long verb);
  // The creation primitives: each creates an object into stg (*out: one reference, null
  // on failure) and records its result as the last creation result. New: of the class
  // named by the class name; the files: the source document; data: the data object.
  enum CreateKind { kCreateNew, kCreateLinkToFile, kCreateFromFile, kCreateFromData, kCreateLinkFromData };
  HRESULT Create(CreateKind kind, IDataObject* data, IStorage* stg, IOleObject** out);
  HRESULT EmbedNew(IStorage* stg, IOleObject** out) { return Create(kCreateNew, nullptr, stg, out); }
  HRESULT LinkToFile(IStorage* stg, IOleObject** out) { return Create(kCreateLinkToFile, nullptr, stg, out); }
  HRESULT EmbedFromFile(IStorage* stg, IOleObject** out) { return Create(kCreateFromFile, nullptr, stg, out); }
  HRESULT EmbedFromData(IDataObject* d, IStorage* stg, IOleObject** out) {
    return Create(kCreateFromData, d, stg, out);
  }
  HRESULT LinkToData(IDataObject* d, IStorage* stg, IOleObject** out) {
    return Create(kCreateLinkFromData, d, stg, out);
  }
  // Replaces the held object by a new one of the kind type asks (from data when given,
  // else by class name, source document or the Insert Object dialog). The old object
  // and its storage stay unless the new one was made; failures throw OleException.
  void ReplaceObject(ole_types type, IDataObject* data);
  // Unloads the object and destroys its storage.
  void RemoveOleObject();
  // Closes and releases the object (saving it when dirty); the control is Empty.
  void UnloadOleObject();
  // Connects a new or loaded object: class name, verbs, advises, extent, host names;
  // with show, saves and shows it; a link is saved at once. Throws on failure, leaving
  // the object loaded.
  void InitObject(int show);
  // Loads the object from the control's storage (after the block was read). A missing
  // or damaged storage leaves the control empty and throws once.
  void LoadOleObject();
  // The Insert Object dialog creating into stg (*out: the object made, or null); show
  // tells whether a new object was made (and is to be shown). A dialog failure throws.
  void CmInsertObject(IStorage* stg, IOleObject** out, int& show);
  // Whether data can be linked to: the platform's OleQueryLinkFromData, or (where the
  // platform only stubs it) an offer of "Link Source".
  static bool QueryLinkFromData(IDataObject* data);
  // The class id of a programmatic identifier or a full user type name.
  static HRESULT ClassIdOf(const char* name, CLSID* out);
  // The result of the last creation attempt of any container.
  static HRESULT LastCreateResult();

  // --- the verb list ---
  short VerbCount() const { return verbCount_; }
  // The verb at index i after normalising it (outside 1..count-1 it becomes 0, stored
  // back); null without verbs.
  const OLEVERB* Verb(short& index);
  void FillVerbs(IEnumOLEVERB* verbs);
  void ClearVerbs();

  // --- the published interface ---
  // OleAction: what setting "Action" runs. 2, 8, 13 and 15 have no name and, like any
  // value outside the table, run nothing.
  enum ole_actions : long {
    kCreateEmbed = 0,
    kCreateLink = 1,
    kWriteClass = 3,
    kCopy = 4,
    kPaste = 5,
    kUpdate = 6,
    kDoVerb = 7,
    kClose = 9,
    kDelete = 10,
    kSave = 11,
    kEmbedFromFile = 12,
    kInsertObject = 14,
    kNoAction = 16,
  };
  // Runs one action; OLE failures throw OleException naming the file or class.
  void RunAction(long action);
  // Whether the clipboard holds data the allowed type may paste.
  bool PasteOk();

  short pdGetVerb() { return verb_; }
  void pdSetVerb(short verb);
  long pdGetAction() { return kNoAction; }
  void pdSetAction(long action) { RunAction(action); }
  long pdGetOleTypeAllowed() { return allowed_; }
  void pdSetOleTypeAllowed(long type);
  ValStringRep* pdGetHostName();
  void pdSetHostName(const char* name);
  ValStringRep* pdGetClass();
  void pdSetClass(const char* name);
  ValStringRep* pdGetSourceDoc();
  void pdSetSourceDoc(const char* doc);
  long pdGetlpOleObject();
  long pdGetOleType() { return oleType_; }
  long pdGetAppIsRunning();
  long pdGetPasteOk() { return PasteOk() ? -1 : 0; }
  InterObjRep* pdGetAutomate();
  ValStringRep* pdGetText() const override;
  void pdSetText(const char* text) override;
  long pdGetSizeMode() { return long(sizeMode_); }
  void pdSetSizeMode(long mode) { sizeMode_ = (unsigned long)mode; }
  short pdGetObjectVerbsIndex();
  void pdSetObjectVerbsIndex(short index) { verbIndex_ = index; }
  short pdGetObjectVerbsCount() { return verbCount_; }
  void pdSetObjectVerbsCount(short) {}
  ValStringRep* pdGetObjectVerbs();
  ValStringRep* pdGetObjectVerbFlags();
  // "OleStorage" (hidden): the storage number; set from a text module's line, it loads
  // the object from that storage (a number without one leaves the control empty,
  // reported once). Refused while an object is held.
  long pdGetOleStorage() { return stgNum_; }
  void pdSetOleStorage(long n);

  void imSetData(InterObj* d);
  InterObjRep* imGetData();
  InterObjRep* imGetPicture();
  short imTextUnload(const char* indent, ValString* cmds);

  // --- window ---
  const char* GetClassName() override { return kClassName; }
  void GetWindowClass(WNDCLASSA& wc) override;
  LRESULT EvCommand(uint id, HWND control, uint notify) override;
  void EvLButtonDblClk(uint keys, TPoint& point);
  void EvRButtonDown(uint keys, TPoint& point);
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  // --- state ---
  IOleObject* OleObject() const { return oleObject_; }
  IStorage* ObjectStorage() const { return storage_; }
  long StorageNumber() const { return stgNum_; }
  void SetStorageNumber(long n) { stgNum_ = n; }
  ole_types OleType() const { return oleType_; }
  ole_types AllowedType() const { return allowed_; }
  void SetAllowedType(ole_types t) { allowed_ = t; }
  unsigned long SizeMode() const { return sizeMode_; }
  void SetSizeMode(unsigned long m) { sizeMode_ = m; }
  bool ObjectWindowOpen() const { return windowOpen_ != 0; }
  SIZEL Extent() const { return extent_; }
  const std::string& ClassName() const { return class_; }
  void SetClassName(const char* name);
  const std::string& SourceDoc() const { return sourceDoc_; }
  void SetSourceDoc(const char* doc) { sourceDoc_ = doc ? doc : ""; }
  const std::string& HostName() const { return hostName_; }
  void SetHostName(const char* name) { hostName_ = name ? name : ""; }

  static IWOleCntr* Native(InterObjRep* obj) { return POClass<IWOleCntr, IWControl>::Native(obj); }

 private:
  class ClientSite;
  class AdviseSink;

  // The entry of the control's module, or null (module 254, no entry). Asserts that
  // the control has its object.
  ModuleEntry* controlModule(int line) const;
  // The module of the control's object (254 without one).
  unsigned char controlModuleNumber() const;
  // Why module m gives a control no storage, naming the module (for messages).
  static std::string NoStorageReason(unsigned char m);
  // The rectangle the picture is drawn into.
  TRect drawRect();
  // The object rectangle in the parent's coordinates, and the parent's client area.
  void placeRects(RECT& position, RECT& clip);
  // Takes a new object and its storage (numbered n), releasing what was held.
  void install(IOleObject* object, IStorage* storage, long n, ole_types type);
  // Saves the held object into stg and loads a copy of it from there; null on failure.
  IOleObject* copyInto(IOleObject* object, IStorage* stg);
  // The "Write Class" action: the class id of "Class" into the file "SourceDoc".
  void writeClass();
  // Keeps made as the last XferData answered to Basic and answers it.
  InterObjRep* keep(const InterObj& made);
  // Points a kept "Automate" object at the library's null slot (the control goes).
  void releaseAutomation();

  InterObjRep* object_ = nullptr;  // the storage-only constructor's object
  ClientSite* clientSite_;
  AdviseSink* adviseSink_;
  short verbCount_ = 0;
  short verbIndex_ = 0;
  OLEVERB currentVerb_ = {};
  OLEVERB* verbs_ = nullptr;  // verbCount_ records; the names are task memory
  IOleObject* oleObject_ = nullptr;  // counted
  IStorage* storage_ = nullptr;       // counted
  long stgNum_ = kNoStorage;
  DWORD adviseConn_ = 0;
  DWORD drawAspect_ = DVASPECT_CONTENT;
  unsigned long sizeMode_ = kStretch;
  SIZEL extent_ = {0, 0};
  long windowOpen_ = 0;
  short verb_ = 0;
  ole_types oleType_ = kEmpty;
  ole_types allowed_ = kEither;
  std::string hostName_, class_, sourceDoc_;
  InterObj automation_;  // "Automate", made on first read
  InterObj made_;        // the last XferData answered by GetData or GetPicture

  static ModuleEntry* moduleTable[MAX_MODULES];

  DECLARE_RESPONSE_TABLE(IWOleCntr);
};
