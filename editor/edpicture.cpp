// Picture insertion through the outside image library.
#include "edpicture.h"

#include <stdint.h>

#include "edformat.h"
#include "edrecord.h"
#include "editor/korvoedit.h"

namespace ked {

namespace {

void load_failure(const EditorRecord* rec, const char* text) {
  MessageBoxA(rec->wnd, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

LRESULT cmd_insert_picture(EditorRecord* rec) {
  if (!(rec->state & ST_FORMATTED) || (rec->state & ST_READ_ONLY)) return 0;
  HMODULE library = LoadLibraryA(kImageLibrary);
  // Handles below 32 were the old loader's error codes: they count as failure too.
  if (reinterpret_cast<uintptr_t>(library) < 32) {
    load_failure(rec, "Cannot load KORVOIMG.DLL");
    return 0;
  }
  OpenPictureFile open =
      reinterpret_cast<OpenPictureFile>(reinterpret_cast<void*>(GetProcAddress(library, kImageEntry)));
  if (!open) {
    load_failure(rec, "Cannot load OPENPICTUREFILE()");
    FreeLibrary(library);
    return 0;
  }
  HWND wnd = rec->wnd;
  HBITMAP picture = open(wnd);
  // A handle that is no bitmap would make a picture line that draws nothing.
  if (picture && GetObjectType(picture) != OBJ_BITMAP) picture = nullptr;
  if (picture && !SendMessageA(wnd, KE_OPEN_LINES_BEFORE, 0, 0)) {
    DeleteObject(picture);  // no line to hold it
    picture = nullptr;
  }
  if (picture) {
    FormatRecord request = {};
    request.firstWord = FM_PICTURE;
    request.attributes = FA_PICTURE;
    request.handle = handle_word(picture);
    SendMessageA(wnd, KE_PM_SET_FORMAT, 0, reinterpret_cast<LPARAM>(&request));
  }
  FreeLibrary(library);
  return reinterpret_cast<LRESULT>(picture);
}

}  // namespace ked
