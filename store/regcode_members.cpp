// The members and arrays typed code holds in registers: finding a plain data member's cell,
// loading the held members and array caches, and writing the members back.
#include <cstring>

#include "store/field.h"
#include "store/field_array.h"
#include "store/interobj.h"

#include "interobj_util.h"
#include "regcode.h"
#include "regcompiler.h"

bool RegCode::memberTarget(StackFrame& frame, ExprNode* e, MemberRef& out, InterObjRep** objOut,
                           Field** fieldOut) {
  InterObjRep* me = frame.me;
  if (!me) return false;
  Sid* name = nullptr;
  Sid* embed = nullptr;
  InterObjRep* obj = me;
  if (e->type() == EXPR_SID) {
    name = static_cast<Sid*>(e);
    if (name->bind != BIND_NAME || name->isDotted()) return false;
  } else if (e->type() == EXPR_MID) {
    Mid* m = static_cast<Mid*>(e);
    if (m->member()->type() != EXPR_SID) return false;
    name = static_cast<Sid*>(m->member());
    ExprNode* o = m->object();
    if (o->type() == EXPR_ME && !o->isDotted()) {
      // Me.name
    } else if (o->type() == EXPR_SID) {
      embed = static_cast<Sid*>(o);
      if (embed->bind != BIND_NAME || embed->isDotted()) return false;
      obj = EmbeddedForPlainAccess(me, *embed, *name);
      if (!obj) return false;
    } else {
      return false;
    }
  } else {
    return false;
  }
  Field* f = CachedField(*name, obj);
  if (!f || name->memberKind != MEMBER_PLAIN) return false;
  unsigned char t = (unsigned char)(f->typeCode() & 0x1F);
  if (!IsRegType(t)) return false;
  out.name = name;
  out.embed = embed;
  out.type = t;
  if (objOut) *objOut = obj;
  if (fieldOut) *fieldOut = f;
  return true;
}

ValueCell* PlainMemberCell(StackFrame& frame, MemberRef& m, bool write, InterObjRep** owner) {
  InterObjRep* o = frame.me;
  if (!o) return nullptr;
  if (m.cell && m.me == o && m.generation == g_generation && m.layout == g_cellLayout) {
    ValueCell* c = m.cell;
    if (write) {
      if (c->type != m.type && c->type != kTypeNone) return nullptr;
      *owner = m.owner;
    } else if (c->type != m.type) {
      return nullptr;
    }
    return c;
  }
  if (m.embed) {
    o = EmbeddedForPlainAccess(o, *m.embed, *m.name);
    if (!o) return nullptr;
  }
  Field* f = CachedField(*m.name, o);
  if (m.name->memberKind != MEMBER_PLAIN) return nullptr;
  DataField* df = static_cast<DataField*>(f);
  ValueCell* c;
  if (write) {
    if ((df->typeCode() & 0x1F) != m.type) return nullptr;
    c = &o->makeOwnCellAt(df, m.name->memberHint);
    if (c->type != m.type && c->type != kTypeNone) return nullptr;
    *owner = o;
  } else {
    c = o->ownCellAt(df, m.name->memberHint);
    if (!c || c->type != m.type) return nullptr;
  }
  m.me = frame.me;
  m.owner = o;
  m.cell = c;
  m.generation = g_generation;
  m.layout = g_cellLayout;
  return c;
}

namespace {

inline bool SameValue(const ValueCell& c, unsigned char t, const Reg& v) {
  if (t == kTypeDouble) return std::memcmp(&c.d, &v.d, sizeof(double)) == 0;
  if (t == kTypeFloat) {
    const float f = (float)v.d;
    return std::memcmp(&c.f, &f, sizeof f) == 0;
  }
  if (t == kTypeLong) return c.l == v.l;
  return c.s == (int16_t)v.l;
}

// The value a held member has now into v, and the object and field it names (false: it
// cannot be held: not a plain data member of its type any more, or no value of the type).
// A member without an own cell has the value the general read gives (a prototype's or
// the type's default); its cell is made only when the code writes it.
bool HeldMemberValue(StackFrame& frame, MemberRef& m, Reg& v, InterObjRep*& obj, Field*& field) {
  if (ValueCell* c = PlainMemberCell(frame, m, false, nullptr)) {
    CellToReg(*c, m.type, v);
    obj = m.owner;
    field = CachedField(*m.name, m.owner);
    return true;
  }
  InterObjRep* o = frame.me;
  if (!o) return false;
  if (m.embed) {
    o = EmbeddedForPlainAccess(o, *m.embed, *m.name);
    if (!o) return false;
  }
  Field* f = CachedField(*m.name, o);
  if (m.name->memberKind != MEMBER_PLAIN || (f->typeCode() & 0x1F) != m.type) return false;
  DataField* df = static_cast<DataField*>(f);
  if (o->ownCellAt(df, m.name->memberHint)) return false;  // an own cell of another type
  ValueCellVar c;
  df->getCell(*o, c.c);
  if (c.c.type != m.type) return false;
  CellToReg(c.c, m.type, v);
  obj = o;
  field = f;
  return true;
}

}  // namespace

bool RegCode::findMembers(StackFrame& frame, Reg* values) {
  const size_t n = heldMembers_.size();
  InterObjRep* objs[kMaxRegs];
  Field* fields[kMaxRegs];
  for (size_t i = 0; i < n; ++i) {
    if (!HeldMemberValue(frame, heldMembers_[i].m, values[i], objs[i], fields[i])) return false;
    for (size_t j = 0; j < i; ++j)
      if (objs[j] == objs[i] && fields[j] == fields[i]) return false;  // two names of one member
  }
  return true;
}

void RegCode::loadArrays(StackFrame& frame, Reg* r) {
  for (const Held& h : arrays_) {
    ArrayData* a = CellArray(*frame.vars[h.slot]);
    Reg& elements = r[h.reg];
    Reg& bounds = r[h.reg + 1];
    if (a && a->elementType() == (h.type & 0x1F) && a->bounds().size() == h.dims && a->rawElements()) {
      elements.p = a->rawElements();
      bounds.bounds.lower = h.dims == 1 ? a->bounds()[0].lower : 0;
      bounds.bounds.count = (uint32_t)a->total();
      for (unsigned k = 0; h.dims == 2 && k < 2; ++k) {
        r[h.reg + 2 + k].bounds.lower = a->bounds()[k].lower;
        r[h.reg + 2 + k].bounds.count = (uint32_t)a->bounds()[k].count();
      }
    } else {
      elements.p = nullptr;
      bounds.bounds.lower = 0;
      bounds.bounds.count = 0;
      for (unsigned k = 0; h.dims == 2 && k < 2; ++k) r[h.reg + 2 + k].bounds.count = 0;
    }
  }
}

bool RegCode::loadMembers(StackFrame& frame, Reg* r) {
  Reg values[kMaxRegs];
  if (!findMembers(frame, values)) return false;
  for (size_t i = 0; i < heldMembers_.size(); ++i) r[heldMembers_[i].reg] = values[i];
  return true;
}

void RegCode::flushMembers(StackFrame& frame, const Reg* r) {
  // A member's cell is written (and its object marked changed, once) only when the
  // register differs from the member's value: only the code changes it while it is held.
  InterObjRep* marked = nullptr;
  for (HeldMember& h : heldMembers_) {
    const Reg& v = r[h.reg];
    ValueCell* c = PlainMemberCell(frame, h.m, false, nullptr);
    if (!c) {
      // No own cell yet: made when the value differs from the general read's.
      Reg now;
      InterObjRep* obj;
      Field* field;
      if (!HeldMemberValue(frame, h.m, now, obj, field)) continue;  // never written elsewhere
      if (IsFloating(h.m.type) ? std::memcmp(&now.d, &v.d, sizeof(double)) == 0
                               : (h.m.type == kTypeLong ? now.l == v.l : (int16_t)now.l == (int16_t)v.l))
        continue;
      InterObjRep* owner = nullptr;
      c = PlainMemberCell(frame, h.m, true, &owner);
      if (!c) continue;
      c->type = h.m.type;
    } else if (SameValue(*c, h.m.type, v)) {
      continue;
    }
    RegToCell(v, h.m.type, *c);
    if (h.m.owner != marked) {
      marked = h.m.owner;
      marked->changed();
    }
  }
}

bool RegCode::canHold(StackFrame& frame) {
  for (const Held& h : held_)
    if (frame.vars[h.slot]->type != h.type) return false;
  return heldMembers_.empty() || canHoldMembers(frame);
}

bool RegCode::canHoldMembers(StackFrame& frame) {
  Reg values[kMaxRegs];
  return findMembers(frame, values);
}
