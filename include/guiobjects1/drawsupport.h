// What every published drawing surface shares, in this library and beyond it: the Basic
// members of a surface (form, printer, drawable) and the poly methods' adapter from Basic
// arrays.
#pragma once

#include "guiobjects1/oviui1_api.h"
#include "owlext/drawable.h"
#include "store/field_comp.h"

class NativeArray;
class SignatureRep;

// The drawing surface's properties (BevelInner to FillStyle), and its methods (MoveTo to
// Pie) with "Event Paint()"; the three poly methods are the surface's own adapters.
OVIUI1_API void PO_DeclareDrawingProperties(SignatureRep& sig);
OVIUI1_API void PO_DeclareDrawingMethods(SignatureRep& sig, MemberFn polyline, MemberFn polygon,
                                         MemberFn polyBezier);

// Draws a poly method's first count points of the two Single arrays, from their lower
// bounds. A count the call cannot draw, or more than either array holds, is refused
// with 32712 ("count"); an array of several dimensions with 32712 naming it ("x", "y").
OVIUI1_API void DrawPolyArrays(TDrawable& surface, TDrawable::PolyKind kind, const NativeArray* x,
                               const NativeArray* y, long count);
