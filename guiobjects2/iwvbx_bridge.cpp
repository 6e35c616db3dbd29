// The "Vbx" host's bridge: a bound control's own properties and events as members of the
// Basic object. Properties become values that write through (vbxpropertyvalue.h);
// events arrive as message 0x0360 and are raised by name.
#include <cstring>
#include <string>

#include "guiobjects2/iwvbx.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "vbxpropertyvalue.h"

namespace {

const int kNameLimit = 64;   // bytes of a property or event name or a parameter text
const int kTextLimit = 256;  // bytes copied of a string value or argument

// How the host holds each of the library's property types.
enum class Holding { kNone, kString, kShort, kLong, kEnum, kFloat, kBasicString };

Holding HoldingOf(int type) {
  switch (type) {
    case VBXT_STRING:
      return Holding::kString;
    case VBXT_SHORT:
    case VBXT_BOOL:
    case VBXT_PICTURE:
      return Holding::kShort;
    case VBXT_LONG:
    case VBXT_COLOR:
    case VBXT_XPOS:
    case VBXT_XSIZE:
    case VBXT_YPOS:
    case VBXT_YSIZE:
      return Holding::kLong;
    case VBXT_ENUM:
      return Holding::kEnum;
    case VBXT_REAL:
      return Holding::kFloat;
    case VBXT_BSTRING:
      return Holding::kBasicString;
  }
  return Holding::kNone;
}

// Reads the current value into the value's storage once: an array element or the
// whole property. A refusal (an element past the array) is the library's text.
template <class V, class S>
V* ReadInto(V* value, VbxLibrary& lib, const char* name, S& storage) {
  int code = value->element() >= 0
                 ? lib.VBXGetArrayProp(value->hctl(), value->index(), &storage, value->element())
                 : lib.VBXGetProp(value->hctl(), value->index(), &storage);
  if (code != VBXERR_NONE) {
    delete value;
    vbxbridge::ThrowRefused(lib, name, code);
  }
  return value;
}

}  // namespace

const char* const VbxEventEntry::kStandardEvents[10] = {"MouseDown", "MouseMove", "MouseUp",  "Click",
                                                          "DblClick",  "KeyDown",   "KeyPress", "KeyUp",
                                                          "GotFocus",  "LostFocus"};

void VbxEventEntry::fill(VbxLibrary& lib, HCTL hctl, int event) {
  if (!hctl) utilsAssert("hctl", __FILE__, __LINE__);
  info = lib.VBXGetEventInfo(hctl, event);
  char text[kNameLimit] = "";
  lib.VBXGetEventNameBuf(hctl, event, text, sizeof text);
  name = text;
  standard = -1;
  for (int i = 0; i < 10; ++i)
    if (std::strcmp(text, kStandardEvents[i]) == 0) standard = i;
}

// ---- properties ----

Value* IWVbx::eval(const char* name, unsigned char kind, const ValueList* args, int* found) {
  if (found) *found = 0;
  if (!hctl_ || !name) return nullptr;
  VbxLibrary& lib = Library();
  int index = lib.VBXGetPropIndex(hctl_, name);
  if (index < 0) return nullptr;
  if (found) *found = 1;

  // An assignment brings the new value last; what comes before it indexes the array.
  const bool assign = kind == InterObjRep::kEvalSet;
  int indexes = args ? args->entries() - (assign ? 1 : 0) : 0;
  if (assign && (!args || args->entries() == 0))
    throw StoreException(std::string("No value to assign to '") + name + "'.");
  int element = -1;
  if (lib.VBXIsArrayProp(hctl_, index)) {
    if (indexes <= 0) return nullptr;  // an array without an element: no value
    short at = 0;
    (*args)[0]->get(at);
    element = at;
  }

  Value* value = nullptr;
  switch (HoldingOf(lib.VBXGetPropType(hctl_, index))) {
    case Holding::kShort: {
      auto* v = new VbxPropertyValue<short, kTypeShort>(lib, hctl_, index, element, name);
      int16_t raw = 0;
      ReadInto(v, lib, name, raw);
      v->storage() = raw;
      value = v;
      break;
    }
    case Holding::kEnum: {
      auto* v = new VbxPropertyValue<short, kTypeShort>(lib, hctl_, index, element, name);
      int16_t raw = 0;
      ReadInto(v, lib, name, raw);
      v->storage() = (short)(raw & 0xFF);  // only the low byte is the host's
      value = v;
      break;
    }
    case Holding::kLong: {
      auto* v = new VbxPropertyValue<long, kTypeLong>(lib, hctl_, index, element, name);
      int32_t raw = 0;
      ReadInto(v, lib, name, raw);
      v->storage() = raw;
      value = v;
      break;
    }
    case Holding::kFloat: {
      auto* v = new VbxPropertyValue<float, kTypeFloat>(lib, hctl_, index, element, name);
      ReadInto(v, lib, name, v->storage());
      value = v;
      break;
    }
    case Holding::kString: {
      auto* v = new VbxPropertyValue<ValString, kTypeString>(lib, hctl_, index, -1, name);
      HSZ h = 0;
      if (lib.VBXGetProp(hctl_, index, &h) == VBXERR_NONE) {
        char text[kTextLimit] = "";
        if (lib.VBXGetCStringBuf(h, text, sizeof text) > 0) v->storage() = ValString(text);
        lib.VBXDestroyCString(h);
      }
      value = v;
      break;
    }
    case Holding::kBasicString:
      throw StoreException("VBX Bstr values not handled yet");
    case Holding::kNone: {
      StoreException e(kMsgNoValue);  // a type the host does not know: never an empty result
      if (InterObjRep* me = storeObj()) e.setObjectName(me->name());
      e.setMemberName(name);
      throw e;
    }
  }

  ValuePtr hold(value);
  if (assign) {
    ValueCellVar c;
    (*args)[args->entries() - 1]->getCell(c);
    SetValueFromCell(*value, c);  // converts, then writes through
    return nullptr;
  }
  return hold.detach();
}

int IWVbx::getExtPropertyCount() { return hctl_ ? Library().VBXGetNumProps(hctl_) : 0; }

void IWVbx::getExtPropertyName(int i, RWCString& out) {
  if (!hctl_) return;
  char text[kNameLimit] = "";
  Library().VBXGetPropNameBuf(hctl_, i, text, sizeof text);
  out = text;
}

int IWVbx::hasExtProperty(const char* name) {
  return hctl_ && name && Library().VBXGetPropIndex(hctl_, name) >= 0 ? 1 : 0;
}

// ---- events ----

void IWVbx::getExtEventList(RWCString& out) {
  if (!hctl_) return;
  std::string list(out.data(), out.length());
  for (const VbxEventEntry& e : events_)
    if (e.standard < 0) list += std::string(e.name.data(), e.name.length()) + "\n";
  out = list.c_str();
}

int IWVbx::getExtEventProto(const char* event, RWCString& proto, int&) {
  if (!hctl_ || !event) return 0;
  for (const VbxEventEntry& e : events_) {
    if (std::strcmp(e.name.data(), event) != 0) continue;
    char params[kNameLimit] = "";
    Library().VBXGetEventInfoParamsBuf(e.info, params, sizeof params);
    proto = (std::string("(") + params + ")").c_str();
    return 1;
  }
  proto = "()";
  return 0;
}

LRESULT IWVbx::EvVbxEvent(WPARAM wParam, LPARAM lParam) {
  // Only a notification of this host's control about one of its events, with the
  // event's own argument count, is read at all.
  const VbxEventBlock* block = reinterpret_cast<const VbxEventBlock*>(lParam);
  if (!hctl_ || (HCTL)wParam != hctl_ || !block || events_.empty()) return 0;
  if (block->event < 0 || block->event >= (int32_t)events_.size()) return 0;
  const VbxEventEntry& entry = events_[(size_t)block->event];
  VbxLibrary& lib = Library();
  int count = block->argCount;
  if (count != lib.VBXGetEventInfoNumArgs(entry.info) || (count > 0 && !block->args)) return 0;

  ValueList* list = new ValueList;
  try {
    const bool mouse = entry.standard >= VbxEventEntry::kMouseDown && entry.standard <= VbxEventEntry::kMouseUp;
    short x = 0;
    for (int i = 0; i < count; ++i) {
      void* arg = block->args[count - 1 - i];  // the last argument comes first
      switch (lib.VBXGetEventInfoArgType(entry.info, i)) {
        case VBXA_SHORT: {
          short v = *static_cast<const int16_t*>(arg);
          if (mouse && i == 2) {
            x = v;
          } else if (mouse && i == 3) {
            float ux = 0, uy = 0;
            Pixels2Units(TPoint(x, v), ux, uy);
            list->ppush(new DirectValue<float, kTypeFloat>(ux));
            list->ppush(new DirectValue<float, kTypeFloat>(uy));
          } else {
            list->ppush(new DirectValue<short, kTypeShort>(v));
          }
          break;
        }
        case VBXA_LONG:
          list->ppush(new DirectValue<long, kTypeLong>(*static_cast<const int32_t*>(arg)));
          break;
        case VBXA_FLOAT:
          list->ppush(new DirectValue<float, kTypeFloat>(*static_cast<const float*>(arg)));
          break;
        case VBXA_DOUBLE:
          list->ppush(new DirectValue<double, kTypeDouble>(*static_cast<const double*>(arg)));
          break;
        case VBXA_CSTRING: {
          const char* text = *static_cast<const char* const*>(arg);
          std::string cut(text ? text : "");
          if (cut.size() > (size_t)kTextLimit - 1) cut.resize((size_t)kTextLimit - 1);
          list->ppush(new DirectValue<ValString, kTypeString>(ValString(cut.c_str())));
          break;
        }
        case VBXA_BSTRING: {
          char text[kTextLimit] = "";
          lib.VBXGetBasicStringBuf(*static_cast<const HLSTR*>(arg), text, sizeof text);
          list->ppush(new DirectValue<ValString, kTypeString>(ValString(text)));
          break;
        }
        default:
          throw StoreException("VBX event has unhandled arg type");
      }
    }
  } catch (...) {
    delete list;
    throw;
  }
  // The entry's name is the block's (both come from the control's class); reading it
  // from the entry keeps the host off the block's pointer.
  InterObjRep* me = storeObj();
  if (!me) {
    delete list;
    return 0;
  }
  return (LRESULT)me->evalIEvent(entry.name.data(), list, 0);
}
