// IWMarkupLayer in a text module. After the Drawable's lines, each listed object in list
// order is written as lines of hexadecimal bytes (its own block and its data values, as
// the layer's block writes an object whole) closed by a line naming its class:
//   .TextDrawingBytes "0101..."
//   .TextDrawing "GdiLine"
// Reading them lists a new object of that class in the layer's module. Both members are
// hidden from the tools.
#include <string>

#include "guiobjects2/igdiobject.h"
#include "guiobjects2/iwmarkuplayer.h"
#include "iwmarkuplayer_objects.h"
#include "olecls/oclstream.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/podefine.h"
#include "store/signature.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

namespace {

// Bytes per line: the lines stay readable in an editor.
constexpr size_t kBytesPerLine = 48;

const char kDigits[] = "0123456789ABCDEF";

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The whole content of a memory stream.
std::string Contents(OCLStream& s) {
  std::string bytes(s.size(), '\0');
  s.seekTo(0);
  if (!bytes.empty()) s.read(&bytes[0], ULONG(bytes.size()));
  return bytes;
}

}  // namespace

void IWMarkupLayer::PO_DeclareTextMembers(SignatureRep& sig) {
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWMarkupLayer::imTextUnload);
  PO_Method(sig, "Sub TextDrawingBytes(ByVal digits As String)", &IWMarkupLayer::imTextDrawingBytes);
  PO_Method(sig, "Sub TextDrawing(ByVal className As String)", &IWMarkupLayer::imTextDrawing);
  for (const char* name : {"TextDrawingBytes", "TextDrawing"})
    if (Field* f = sig.findField(name)) f->setFieldFlags(f->fieldFlags() | Field::kHidden);
}

short IWMarkupLayer::imTextUnload(const char* indent, ValString* cmds) {
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWDrawable::imTextUnload(indent, cmds);
  relist();
  std::string lines;
  for (const Listed& l : listed_) {
    InterObjRep* o = l.obj.get();
    InterObjRep* cls = o && !o->isDestroyed() && l.native ? o->parent() : nullptr;
    const std::string name = cls ? cls->fullName() : "";
    if (name.empty()) continue;  // a class the text could not name again
    OCLStream body;
    markup::WriteBody(body, o);
    const std::string bytes = Contents(body);
    for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
      lines += indent;
      lines += ".TextDrawingBytes \"";
      for (size_t i = at; i < bytes.size() && i < at + kBytesPerLine; ++i) {
        lines += kDigits[(unsigned char)bytes[i] >> 4];
        lines += kDigits[(unsigned char)bytes[i] & 15];
      }
      lines += "\"\n";
    }
    lines += std::string(indent) + ".TextDrawing \"" + name + "\"\n";
  }
  if (lines.empty()) return -1;
  std::string text(cmds->c_str() ? cmds->c_str() : "", cmds->length());
  text += lines;
  *cmds = ValString(text.data(), text.length());
  return -1;
}

void IWMarkupLayer::imTextDrawingBytes(const char* hex) {
  const std::string digits = hex ? hex : "";
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = Digit(digits[i]), low = Digit(digits[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += char(high * 16 + low);
  }
  if (bytes.size() * 2 != digits.size()) {
    textBytes_.clear();
    throw StoreException("The markup layer '" + layerName() + "' cannot read the drawing bytes \"" + digits +
                         "\": they are not hexadecimal byte pairs.");
  }
  textBytes_ += bytes;
}

// The object comes whole or not at all: a class that is no drawing object class, or
// bytes that do not make one, list nothing.
void IWMarkupLayer::imTextDrawing(const char* cls) {
  std::string bytes;
  bytes.swap(textBytes_);
  const std::string name = cls ? cls : "";
  InterObjRep* c = name.empty() ? nullptr : ObjectStore::find(name.c_str());
  if (!markup::IsDrawingClass(c))
    throw StoreException("The markup layer '" + layerName() + "' cannot list a '" + name +
                         "': it is not a drawing object class.");
  InterObjRep* me = storeObj();
  const unsigned char module = me ? me->module() : ObjectStore::OpenModule();
  OCLStream s;
  if (!bytes.empty()) s.write(bytes.data(), ULONG(bytes.size()));
  s.seekTo(0);
  Faultp<InterObjRep> made;
  try {
    made = markup::ReadBody(s, c, module, PO_Row().name);
  } catch (const ObjectLoadFailed&) {
  }
  if (made.get() && s.left() != 0) {  // more than one object's worth
    made->Destroy();
    made.clear();
  }
  if (!made.get())
    throw StoreException("The markup layer '" + layerName() + "' cannot read its '" + name +
                         "': the drawing's bytes are damaged.");
  append(made.get());
}

std::string IWMarkupLayer::layerName() {
  InterObjRep* me = storeObj();
  const std::string full = me ? me->fullName() : "";
  return full.empty() ? PO_Row().name : full;
}
