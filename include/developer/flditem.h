// FldItem: one row of the property sheet, the data field of an object; ExtFldItem: the
// row of an external (native or automation) property, known by name only.
//
// Both columns of the sheet point at the same record; the name column owns it. The
// object references are uncounted: a row never keeps an object alive and reads null
// once its object is gone.
//
// Kinds (also the icon of the name column):
//   0 simple (arrays included), 1 embedded and closed with fields to show,
//   2 embedded and open, 3 embedded without fields (or without an object), 4 reference.
// A reference is recognised before an embedded object.
#pragma once

#include <cstdint>

#include "developer/ovdev_api.h"
#include "store/faultp.h"
#include "utils/allocator.h"
#include "utils/rwcstring.h"

class Field;
class InterObjRep;

enum FldKind : int {
  kFldSimple = 0,
  kFldEmbedClosed = 1,
  kFldEmbedOpen = 2,
  kFldEmbedEmpty = 3,
  kFldReference = 4,
};

class OVDEV_API FldItem : public Allocator {
 public:
  enum Flag : uint8_t { kOpen = 0x01 };

  // field: a data field of owner (null for an external property).
  FldItem(Field* field, InterObjRep* owner, InterObjRep* valueObject, uint16_t level);
  virtual ~FldItem();
  FldItem(const FldItem&) = delete;
  FldItem& operator=(const FldItem&) = delete;

  virtual bool IsEmbed() const;
  virtual bool IsArray() const;
  virtual bool IsReference() const;
  // The class object of an object-typed property (a reference's type).
  virtual InterObjRep* TypeObject() const;
  virtual const char* Name() const;

  bool IsOpen() const { return (flags & kOpen) != 0; }
  void SetOpen(bool open) { flags = open ? uint8_t(flags | kOpen) : uint8_t(flags & ~kOpen); }
  // The object the property's value holds, read from the owner now; null when the value
  // is no object, or cannot be read (store errors end here).
  InterObjRep* ReadObject() const;
  // An embedded row whose object has at least one field.
  bool HasChildren() const;
  FldKind Kind() const;
  // 0 simple, 1 embedded (kinds 1 to 3), 2 reference: the sheet's order of groups.
  int KindGroup() const;

  uint8_t flags = 0;
  Field* field;
  Faultp<InterObjRep> owner;
  Faultp<InterObjRep> valueObject;
  uint16_t level;
};

class OVDEV_API ExtFldItem : public FldItem {
 public:
  ExtFldItem(const char* name, InterObjRep* owner, InterObjRep* valueObject, uint16_t level);

  bool IsEmbed() const override { return false; }
  bool IsArray() const override { return false; }
  bool IsReference() const override;
  InterObjRep* TypeObject() const override;
  const char* Name() const override { return name.data(); }

  RWCString name;
};
