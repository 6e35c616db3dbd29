// ISourceIterator: the published "SourceIterator" (a root class), with which Basic code
// searches the code of an object one step at a time: it walks the object's code members
// (MethodFieldIterator, inherited members too, a member hidden by one of the same name
// found first passed over), searches the current member's source with a regular
// expression and reports each hit; it also lists the object's own property declarations
// and event definitions as Basic text.
//
//   CurObject      Object: the object searched; writing restarts the walk (Nothing ends it)
//   CurMethod      String: the current member ("" none); writing selects the member of
//                  exactly that name (case-sensitive), none when no member has it
//   HitStart       Long: where the next search starts; after a hit, the hit's offset.
//                  Writing another value clears the hit
//   HitLine        Long, read only: the hit's 0-based line (-1 none)
//   HitLength      Long, read only: the hit's length (-1 none)
//   HitLineText    String, read only: the hit's line without its line break
//   SearchPattern  String: the regular expression (RWCRegexp); writing clears the hit
//   RegExpValid    Boolean, read only: the pattern compiled
//   Function NextMethod() As Integer     the next code member (-1), or the end (0)
//   Function NextHit() As Integer        the first hit at or after HitStart (-1), or 0
//   Function GetMethodSource() As String
//   Function GetPropertyList() As String  "<declaration>\r\n" per own property
//   Function GetEventList() As String     "Event Name(params)\r\n" per own event
//
// The source of a member is the method editor's ("MethodEditor"): the window's current
// text, unsaved edits included, when it shows that object and member, else the stored
// source. An empty match is no hit; a bad pattern never throws (RegExpValid False,
// NextHit 0).
//
// The walk holds its object by a counted reference. Every member that reads the walk
// first checks it: when the object was destroyed, or the current member is no longer the
// member of that name on the object (deleted or replaced), the walk is dropped and
// CurObject reads Nothing.
//
// Stream block (revision 1): the revision byte alone.
#pragma once

#include <memory>
#include <string>

#include "developer/ovdev_api.h"
#include "store/poclass.h"
#include "utils/rwcregexp.h"
#include "utils/rwcstring.h"

class Field;
class MethodFieldIterator;
class ValStringRep;

class OVDEV_API ISourceIterator : public POClass<ISourceIterator> {
 public:
  explicit ISourceIterator(IUnknown* outer);
  ~ISourceIterator() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);

  InterObjRep* pdGetCurObject();
  void pdSetCurObject(InterObjRep* obj);
  ValStringRep* pdGetCurMethod();
  void pdSetCurMethod(const char* name);
  long pdGetHitStart() { return hitStart_; }
  void pdSetHitStart(long start);
  long pdGetHitLine() { return hitLine_; }
  long pdGetHitLength() { return hitLength_; }
  ValStringRep* pdGetHitLineText();
  ValStringRep* pdGetSearchPattern();
  void pdSetSearchPattern(const char* text);
  long pdGetRegExpValid() { return patternStatus_ == RWCRegexp::OK ? -1 : 0; }

  short imNextMethod();
  short imNextHit();
  ValStringRep* imGetMethodSource();
  ValStringRep* imGetPropertyList();
  ValStringRep* imGetEventList();

  static ISourceIterator* Native(InterObjRep* obj) { return POClass<ISourceIterator>::Native(obj); }

 private:
  // Drops the walk when its object or its current member went.
  void Validate();
  void DropWalk();
  // A new snapshot of the object's code members, the walk at its start.
  void RestartWalk();
  // The walk's next member (null at the end); brings the snapshot up to date first when
  // the store's members changed since it was taken.
  Field* Advance();
  void ClearHit();
  // The current member's source; false when there is none.
  bool MemberSource(std::string& source) const;

  Faultp<InterObjRep> obj_;                   // counted; null: no walk
  std::unique_ptr<MethodFieldIterator> walk_;  // over obj_'s signature
  unsigned long walkGeneration_ = 0;           // SignatureRep::Generation() of the snapshot
  int walked_ = 0;                             // members the snapshot has answered
  Field* cur_ = nullptr;                       // the current member (null: none)
  std::string curName_;
  long hitStart_ = 0;
  long hitLength_ = -1;
  long hitLine_ = -1;
  std::string hitLineText_;
  RWCString pattern_;
  RWCRegexp regexp_;
  int patternStatus_;
};
