// A value cell in a stream: the type byte, then the value in the layout of its type.
#include "store/valuecell_stream.h"

#include <string>

#include "olecls/oclstream.h"
#include "store/currency.h"
#include "store/interobj.h"
#include "store/storeexcept.h"
#include "store/valuecell.h"

// Writes a value cell as a type byte followed by a payload whose layout the type decides, and
// reads it back by the same rule. The two switches mirror each other: a width or order changed in
// one must change in the other, or every later read starts at the wrong place.
void WriteCell(OCLStream& s, const ValueCell& c) {
  s.write((UCHAR)c.type);
  switch (c.type) {
    case kTypeShort:
      s.write((USHORT)c.s);
      break;
    case kTypeLong:
      s.write((ULONG)c.l);
      break;
    case kTypeFloat:
      s.write(c.f);
      break;
    case kTypeDouble:
      s.write(c.d);
      break;
    case kTypeCurrency:
      s.write(&c.cy, 8);
      break;
    case kTypeString:
      // The length goes first, with no terminator after the text: "abc" is a ULONG 3 and then
      // three bytes.
      s.write((ULONG)c.textLength());
      s.write(c.text(), (ULONG)c.textLength());
      break;
    case kTypeObject:
      FaultpStreamWrite(c.obj.rep, tIndirectReference, s);
      break;
    default:
      break;
  }
}

void ReadCell(OCLStream& s, ValueCell& c, unsigned char module) {
  UCHAR t = 0;
  s.read(&t);
  switch (t) {
    case kTypeShort: {
      USHORT v = 0;
      s.read(&v);
      // The cast brings the sign back: -2 travels as 0xFFFE and is -2 again here.
      c.setShort((int16_t)v);
      break;
    }
    case kTypeLong: {
      ULONG v = 0;
      s.read(&v);
      c.setLong((int32_t)v);
      break;
    }
    case kTypeFloat: {
      float v = 0;
      s.read(&v);
      c.setFloat(v);
      break;
    }
    case kTypeDouble: {
      double v = 0;
      s.read(&v);
      c.setDouble(v);
      break;
    }
    case kTypeCurrency: {
      int64_t v = 0;
      s.read(&v, 8);
      c.setCurrency(Currency::fromRaw(v));
      break;
    }
    case kTypeString: {
      ULONG n = 0;
      s.read(&n);
      // The length comes from the stream, so it is checked before a buffer of that size is made.
      s.checkCount(n, 1, "a string");
      ValStringRep* rep = ValStringRep::makeBuffer(n);
      c.setString(rep);  // the cell owns it before a short read can throw
      if (n) s.read(rep->buffer(), n);
      break;
    }
    case kTypeObject: {
      InterObjRep* p = nullptr;
      unsigned char kind = 0;
      FaultpStreamRead(s, module, p, kind);
      if (p)
        c.setObject(p);
      else
        c.setNothing();
      break;
    }
    case kTypeNone:
    case kTypeNoValue:
      c.clear();
      // The type is set after clear(), so that the two empty types stay distinct when read back.
      c.type = t;
      break;
    default:
      // Any other type would take its payload for a counted pointer.
      throw StoreException("Stream data is damaged: unknown value type " + std::to_string(t) + ".");
  }
}
