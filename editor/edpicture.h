// Picture insertion: a formatted-text window takes a bitmap, chosen and loaded by the
// outside image library, into a new line whose format is that picture.
#pragma once

#include <windows.h>

namespace ked {

struct EditorRecord;

// The image library, loaded by name at each insertion and freed again, and its entry:
// one window handle in, the chosen picture's bitmap (or 0) out.
constexpr char kImageLibrary[] = "korvoimg.dll";
constexpr char kImageEntry[] = "OPENPICTUREFILE";
typedef HBITMAP(WINAPI* OpenPictureFile)(HWND owner);

// Command 0x992: the bitmap that was put in, or 0 (not a formatted-text window, a
// read-only one, the library or its entry missing, nothing chosen, no bitmap).
LRESULT cmd_insert_picture(EditorRecord* rec);

}  // namespace ked
