// The mask builder for transparent drawing: from a palette bitmap, a monochrome mask and
// an image whose transparent pixels are colour 0. The transparent (key) colour is the
// colour index of the first pixel of the first stored row.
//
// Only 1-, 4- and 8-bit uncompressed bitmaps with an RGB colour table of at most 256
// entries can be walked. Any other source (16, 24 or 32 bits, palette-index tables,
// compressed bits) is refused through OwlExtRaise with a message that says why, so that
// a user's picture becomes an error the program can report, never a program error.
#pragma once

#include <memory>

#include "owlext/ovgui2_api.h"
#include "winlib/dib.h"

// The walk alone: mask (1 bit, colour 0 black, 1 white; a key pixel leaves its bit 0) and
// a copy of src whose key pixels are set to index 0. The mask keeps src's row order.
OVGUI2_API void OwlExtMakeMaskDibs(const TDib& src, std::unique_ptr<TDib>& mask,
                                   std::unique_ptr<TDib>& image);

// The same as device bitmaps: mask a monochrome bitmap of src's size, image a bitmap
// compatible with the screen. Both are new and owned by the caller; on a refusal neither
// is touched.
OVGUI2_API void OwlExtMakeMask(const TDib& src, TBitmap*& mask, TBitmap*& image);
