// The provider's one small dialog: a caption, a label, an edit line, OK and Cancel,
// built in memory (the provider carries no resources).
#include <cstring>
#include <vector>

#include "mapiprovider.h"

namespace mapi {

namespace {

// Control ids of our own, kept clear of IDOK and IDCANCEL, which the two buttons use.
enum DialogItem { kLabel = 100, kEdit = 101 };

// Points to the strings of EditLine's caller and owns nothing. text is both the starting value and
// the place for the answer.
struct EditState {
  const char* label;
  std::string* text;
};

// Builds a DLGTEMPLATE and its controls byte by byte in the order Windows reads them, so the order
// of the calls in EditLine is the layout itself.
class Template {
 public:
  void word(WORD w) { bytes_.insert(bytes_.end(), (const char*)&w, (const char*)&w + 2); }
  void dword(DWORD d) { bytes_.insert(bytes_.end(), (const char*)&d, (const char*)&d + 4); }
  void text(const char* s) {
    // The length includes the closing zero, which the template needs. If the conversion gives 0,
    // the vector holds a single zero and the text is empty.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::vector<WCHAR> w(n > 0 ? n : 1);
    MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), (int)w.size());
    for (WCHAR c : w) word(c);
  }
  void align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  // One control: style, position, id, class atom (0x80 button, 0x81 edit, 0x82 static).
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char* title) {
    // Each control record must begin on a 4-byte boundary, and the text before it can end off one:
    // 50 bytes are padded to 52.
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(x), word(y), word(cx), word(cy), word(id);
    // 0xFFFF says that a predefined class atom follows in place of a class name.
    word(0xFFFF), word(atom);
    text(title);
    word(0);  // no creation data
  }
  const DLGTEMPLATE* get() { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  std::vector<char> bytes_;
};

INT_PTR CALLBACK EditProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Only WM_INITDIALOG brings the state pointer, so it is stored in the window for the OK
      // click later.
      SetWindowLongPtrA(box, DWLP_USER, lp);
      EditState* s = reinterpret_cast<EditState*>(lp);
      SetDlgItemTextA(box, kEdit, s->text->c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        EditState* s = reinterpret_cast<EditState*>(GetWindowLongPtrA(box, DWLP_USER));
        int n = GetWindowTextLengthA(GetDlgItem(box, kEdit));
        // One more than the length, for the closing zero; an empty line still gives a buffer of
        // one.
        std::vector<char> text(n + 1);
        GetDlgItemTextA(box, kEdit, text.data(), n + 1);
        *s->text = text.data();
        EndDialog(box, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // The caller's string is left as it was; only OK writes to it.
        EndDialog(box, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool EditLine(HWND owner, const char* caption, const char* label, std::string& text) {
  Template t;
  t.dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER);
  t.dword(0);
  // Must equal the number of item calls below, since Windows reads that many control records.
  t.word(4);  // items
  t.word(0), t.word(0), t.word(240), t.word(64);
  t.word(0);  // no menu
  t.word(0);  // the standard class
  t.text(caption);
  // Point size and face name follow the caption because the style has DS_SETFONT; without that
  // flag they must not be there.
  t.word(8);
  t.text("MS Shell Dlg");
  t.item(SS_LEFT, 7, 7, 226, 10, kLabel, 0x82, label);
  t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 19, 226, 14, kEdit, 0x81, "");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 42, 50, 14, IDOK, 0x80, "OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 183, 42, 50, 14, IDCANCEL, 0x80, "Cancel");
  EditState state{label, &text};
  // The call is modal and returns only when the dialog has closed, so pointing to state and t on
  // this stack is enough. A dialog that could not be created returns something other than IDOK and
  // so reads as not confirmed.
  INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), owner, &EditProc,
                                           reinterpret_cast<LPARAM>(&state));
  return answer == IDOK;
}

}  // namespace mapi
