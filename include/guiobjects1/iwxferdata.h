// IWXferData: the published "XferData" (a root class): Basic's view of OLE data on the
// clipboard or in a drag and drop. The object either holds a data source (a counted
// data object forwarding to the data it stands for) or holds nothing; then its reads go
// to the clipboard and its writes put new data on the clipboard.
//
// Entries: the data source's offered formats (readable) and accepted formats
// (writable), each with its FORMATETC and a Selected flag. Index 0 and above names the
// offered entry number Index, below 0 the accepted entry number -Index - 1; reading
// Index resets (and stores) an index outside its list to 0.
//
// Text, FileName and ObjectRef move one format each ("Text", "FileName", the process's
// object-reference format) in global memory:
//   - DragMode not 0 (an object being filled for a drag): entries of its own data
//     source, one per format; a second write replaces the entry's data;
//   - a data source: handed to the source's SetData;
//   - neither: a new data object holding only that format goes on the clipboard.
// An ObjectRef in memory is a counted store reference; whoever drops that memory (the
// clipboard replaced or flushed, an entry replaced, a SetData refused) gives the count
// back. Reading from an empty clipboard answers "" or Nothing; an object reference is
// read from the clipboard only while this process's own data object is on it.
//
// DragMode is the drop source's key-state mask (IWDropSource, so the object is itself
// the drop source of its drags). It is set through a setter rather than bound to the
// byte in place, so that a value outside "OleDragMode" is refused (error 32712
// naming "DragMode") instead of being cut to a byte.
//
// Operations answering a new XferData make a temporary store object of this class; the
// object keeps the last one it made until it makes the next or goes (the store only
// borrows a native result and adds its own reference).
//
// Stream block: the revision byte only. Putting data on the clipboard while another
// program holds it open fails with the OLE error (a catchable Basic error); the data
// is dropped, nothing is left alive.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "guiobjects1/iwdropsource.h"
#include "guiobjects1/oviui1_api.h"
#include "store/poclass.h"

class IWXferable;
class TDib;
class ValString;
class ValStringRep;
class XferSource;

class OVIUI1_API IWXferData : public POClass<IWXferData>, public IWDropSource {
 public:
  explicit IWXferData(IUnknown* outer);
  ~IWXferData() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  // Nothing is copied: a copy starts without data.
  void clone(const IInterObj&) override {}

  // One IUnknown for the persistence and drop-source parts; IDropSource is answered
  // through the aggregate.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  IUnknown* aggIDropSource() override { return static_cast<IDropSource*>(this); }

  // ---- native operations ----
  // Makes the data source a new data object forwarding to source (counted; null: an
  // empty one), its lists filled from source's formats.
  void InitFromData(IDataObject* source);
  // The data source (not counted for the caller), or null.
  IDataObject* GetDataObject() const;
  // The data source's DIB (IWXferPicture::DibFromXferData), or null; the caller deletes
  // it and then releases medium.
  TDib* GetDib(STGMEDIUM& medium);
  // A new XferData whose data source offers the picture in the five picture formats.
  // The picture keeps its own duplicate: the caller still owns (and frees) dib's
  // handle or metafile. A null reference when no object could be made.
  static InterObj MakePicture(TDib& dib);
  static InterObj MakePicture(HENHMETAFILE metafile);
  // Puts a copy of source's data (its IDataObject) on the clipboard. A source without
  // data is logged; a clipboard that refuses the copy throws the OLE error.
  static void Paste(IUnknown* source);

  // ---- Basic members ----
  ValStringRep* pdGetFormat();
  short pdGetIndex();
  void pdSetIndex(short index) { index_ = index; }
  short pdGetNumOffered();
  short pdGetNumAccepted();
  long pdGetSelected();
  void pdSetSelected(long on);
  ValStringRep* pdGetText();
  void pdSetText(const char* text);
  ValStringRep* pdGetFileName();
  void pdSetFileName(const char* name);
  InterObjRep* pdGetObjectRef();
  void pdSetObjectRef(InterObjRep* obj);
  long pdGetAspect();
  long pdGetMedium();
  long pdGetDragMode() { return dragMode_; }
  void pdSetDragMode(long mode);

  long imDrag(long effect);
  short imIndexFromFormatEtc(const char* name, long aspect, long medium);
  short imIndexFromFormat(const char* name);
  InterObjRep* imCopy();
  void imSetData(InterObj* d);
  InterObjRep* imGetData();
  void imSetPicture(InterObj* d);
  InterObjRep* imGetPicture();
  short imTextUnload(const char* indent, ValString* cmds);

 private:
  // The entry Index names (after the read's reset), or null.
  IWXferable* entry();
  // The data source, or a data object forwarding to the clipboard of the moment;
  // counted for the caller.
  IDataObject* dataOrClipboard();
  // A text-like format read from the data source or the clipboard ("" on failure).
  ValStringRep* readText(const FORMATETC& format);
  // Places a medium of format (taken over) by the object's state.
  void place(const FORMATETC& format, STGMEDIUM& medium);
  // Text and file names: the characters and the terminating zero.
  void writeText(const FORMATETC& format, const char* text);
  // SetData and SetPicture once d's data (counted) is known; picture wraps it first.
  void setFrom(IDataObject* data, bool picture);
  // Every format data offers merged into the data source's offered entries.
  void merge(IDataObject* data);
  // Keeps made as the last object answered and answers it.
  InterObjRep* keep(const InterObj& made);

  uint8_t dragMode_ = 0;
  short index_ = 0;
  XferSource* data_ = nullptr;  // counted
  InterObj made_;               // the last new XferData answered to Basic
};
