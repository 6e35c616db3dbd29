// korvoimg.dll: the image library that the editor control loads by name to insert a
// picture. Its one entry asks for a bitmap file with the open-file dialog, loads it and
// hands the bitmap to the caller, who owns it from then on.
#include <windows.h>
#include <commdlg.h>
#include <stdio.h>

#ifndef KORVOIMG_NO_ENTRY
namespace {

// Test seam: a file named here is loaded without the dialog.
constexpr char kFileVariable[] = "KORVOIMG_FILE";
constexpr char kCaption[] = "Insert Picture";

bool choose_file(HWND owner, char* path, DWORD size) {
  DWORD named = GetEnvironmentVariableA(kFileVariable, path, size);
  if (named > 0 && named < size) return true;
  path[0] = '\0';
  OPENFILENAMEA request = {};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = "Bitmaps (*.bmp)\0*.bmp\0All files (*.*)\0*.*\0";
  request.lpstrFile = path;
  request.nMaxFile = size;
  request.lpstrTitle = kCaption;
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  return GetOpenFileNameA(&request) != FALSE;
}

}  // namespace

// One window handle in (the owner of the dialog and of any message), the chosen
// picture's bitmap out, or 0 when nothing was chosen or the file could not be loaded.
extern "C" __declspec(dllexport) HBITMAP WINAPI OPENPICTUREFILE(HWND owner) {
  char path[MAX_PATH];
  if (!choose_file(owner, path, sizeof path)) return nullptr;
  HBITMAP picture = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!picture) {
    char text[MAX_PATH + 128];
    snprintf(text, sizeof text,
             "Cannot load the picture \"%s\": the file is missing or is not a bitmap (.bmp).", path);
    MessageBoxA(owner, text, kCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  return picture;
}
#else
// The build without the entry (a library that the control must refuse) keeps one export.
extern "C" __declspec(dllexport) int WINAPI KorvoImgVersion(void) { return 1; }
#endif
