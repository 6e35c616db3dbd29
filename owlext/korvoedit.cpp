// TKorvoEdit: the editor control's library, class, text and line functions, search, edit
// commands and validators.
#include "owlext/korvoedit.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/korvoedit.h"
#include "winlib/validator.h"

namespace {

// The control's search request: fixed 32-bit words, so the same bytes on every build.
static_assert(sizeof(KorvoSearchRequest) == 260, "the search request is 260 bytes");
static_assert(sizeof(KorvoSearchRequest::pattern) == TKorvoEdit::MaxSearchText + 1,
              "the pattern field holds MaxSearchText characters and a terminator");

// Words of the control's caret report (KE_CARET_REPORT).
enum CaretReportField { crInsertMode, crColumn, crRow, crLineNumber, crLineCount, crCount };

TKorvoEdit* g_invalidControl = nullptr;  // see InvalidControl

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool SameChars(const char* a, const char* b, size_t n, bool caseSensitive) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      x = static_cast<unsigned char>(std::toupper(x));
      y = static_cast<unsigned char>(std::toupper(y));
    }
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const char* const TKorvoEdit::LibraryName = "ovkored.dll";

DEFINE_RESPONSE_TABLE1(TKorvoEdit, TStatic)
EV_COMMAND(CM_EDITUNDO, CmEditUndo), EV_COMMAND(CM_EDITCUT, CmEditCut), EV_COMMAND(CM_EDITCOPY, CmEditCopy),
    EV_COMMAND(CM_EDITPASTE, CmEditPaste), EV_COMMAND(CM_EDITDELETE, CmEditDelete),
    EV_COMMAND(CM_EDITCLEAR, CmEditClear), EV_COMMAND_ENABLE(CM_EDITUNDO, CeEditUndo),
    EV_COMMAND_ENABLE(CM_EDITCUT, CeSelectionNotEmpty), EV_COMMAND_ENABLE(CM_EDITCOPY, CeSelectionNotEmpty),
    EV_COMMAND_ENABLE(CM_EDITPASTE, CeEditPaste), EV_COMMAND_ENABLE(CM_EDITDELETE, CeSelectionNotEmpty),
    EV_COMMAND_ENABLE(CM_EDITCLEAR, CeEditClear), EV_WM_CHAR, END_RESPONSE_TABLE;

TKorvoEdit::TKorvoEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, uint textLimit,
                       bool multiline, TModule* module)
    : TStatic(parent, id, text, x, y, w, h, textLimit, module) {
  TakeLibrary();
  Attr.Style |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  if (multiline) Attr.Style |= WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
}

// A resource control takes its reference too: the dialog makes its window of the class
// only while the library is loaded, and it must stay loaded as long as that window.
TKorvoEdit::TKorvoEdit(TWindow* parent, int resourceId, uint textLimit, TModule* module)
    : TStatic(parent, resourceId, textLimit, module) {
  TakeLibrary();
}

// The window goes before the reference: it runs the library's window procedure, and the
// last reference unloads the library.
TKorvoEdit::~TKorvoEdit() {
  if (g_invalidControl == this) g_invalidControl = nullptr;
  if (HWindow) {
    if (IsFlagSet(wfAlias))
      Detach();
    else
      ::DestroyWindow(HWindow);
    if (HWindow) Detach();
  }
  delete validator_;
  if (library_) ::FreeLibrary(library_);
}

void TKorvoEdit::TakeLibrary() {
  library_ = ::LoadLibraryA(LibraryName);
  // A file of that name that does not register the class is no editor library.
  WNDCLASSA info;
  if (library_ && !::GetClassInfoA(library_, KORVOEDIT_CLASS, &info)) {
    ::FreeLibrary(library_);
    library_ = nullptr;
  }
}

const char* TKorvoEdit::GetClassName() { return library_ ? "KORVOEDIT" : "EDIT"; }

// The editor control keeps its text apart from the window's title: the text given to the
// constructor goes in as the edit class takes its title.
void TKorvoEdit::SetupWindow() {
  TStatic::SetupWindow();
  if (TextLimit) SendMessage(EM_LIMITTEXT, TextLimit - 1);
  if (library_ && Title && *Title && !IsFlagSet(wfFromResource)) SendMessage(WM_SETTEXT, 0, LPARAM(Title));
}

void TKorvoEdit::Clear() { DeleteSubText(0, -1); }

// ---- selection and text ----

std::string TKorvoEdit::GetWindowText() const {
  if (!HWindow || !library_) return TWindow::GetWindowText();
  LRESULT length = SendMessage(WM_GETTEXTLENGTH);
  std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
  SendMessage(WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]));
  text.resize(std::strlen(text.c_str()));
  if (GetNumLines() > 1 && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

void TKorvoEdit::GetSelection(long& start, long& end) const {
  if (library_) {
    int32_t offsets[2] = {0, 0};
    SendMessage(KE_PM_SELECTION_OFFSETS, 0, LPARAM(offsets));
    start = offsets[0];
    end = offsets[1];
  } else {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, WPARAM(&s), LPARAM(&e));
    start = long(s);
    end = long(e);
  }
}

bool TKorvoEdit::SetSelection(long start, long end) {
  if (!HWindow) return false;
  if (library_) {
    int32_t offsets[2] = {int32_t(start), int32_t(end)};
    return SendMessage(KE_PM_SELECT_OFFSETS, 0, LPARAM(offsets)) != 0;
  }
  SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
  return true;
}

void TKorvoEdit::Insert(const char* text) { SendMessage(EM_REPLACESEL, TRUE, LPARAM(text ? text : "")); }
int TKorvoEdit::GetNumLines() const { return int(SendMessage(EM_GETLINECOUNT)); }
long TKorvoEdit::GetLineIndex(long line) const {
  return line < 0 ? -1 : long(SendMessage(EM_LINEINDEX, WPARAM(line)));
}
long TKorvoEdit::GetLineFromPos(long pos) const { return long(SendMessage(EM_LINEFROMCHAR, WPARAM(pos))); }
bool TKorvoEdit::IsModified() const { return SendMessage(EM_GETMODIFY) != 0; }
void TKorvoEdit::ClearModify() { SendMessage(EM_SETMODIFY, FALSE); }

// The editor control reads a line index of -1 as line 0: the caret's line is asked for by
// its number.
int TKorvoEdit::GetLineLength(long line) const {
  if (line < 0) line = GetLineFromPos(-1);
  long index = GetLineIndex(line);
  return index < 0 ? 0 : int(SendMessage(EM_LINELENGTH, WPARAM(index)));
}

bool TKorvoEdit::GetLine(char* buf, int size, long line) const {
  if (!buf || size <= 0) return false;
  int length = GetLineLength(line);
  if (size < 4) {
    buf[0] = 0;
    return length < size;
  }
  if (line < 0) line = GetLineFromPos(-1);
  int copied = 0;
  if (GetLineIndex(line) >= 0) {
    // The first word of the buffer gives its room to the edit message.
    *reinterpret_cast<WORD*>(buf) = WORD(size - 1 > 0xFFFF ? 0xFFFF : size - 1);
    copied = int(SendMessage(EM_GETLINE, WPARAM(line), LPARAM(buf)));
    if (copied < 0) copied = 0;
    if (copied > size - 1) copied = size - 1;
  }
  buf[copied] = 0;
  return copied == length;
}

char* TKorvoEdit::LockBuffer(uint size) {
  std::string text = GetWindowText();
  size_t room = size ? size_t(size) : text.size() + 1;
  char* buffer = new char[room];
  size_t n = text.size() < room - 1 ? text.size() : room - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return buffer;
}

void TKorvoEdit::UnlockBuffer(char* text, bool update) {
  if (!text) return;
  if (update) SetWindowText(text);
  delete[] text;
}

bool TKorvoEdit::DeleteSelection() {
  long start = 0, end = 0;
  GetSelection(start, end);
  if (start == end) return false;
  Insert("");
  return true;
}

bool TKorvoEdit::DeleteSubText(long start, long end) {
  if (!RangeInText(start, end, GetWindowTextLength()) || !SetSelection(start, end)) return false;
  return DeleteSelection();
}

bool TKorvoEdit::DeleteLine(long line) {
  if (line < 0) line = GetLineFromPos(-1);
  long start = GetLineIndex(line);
  if (start < 0) return false;
  long next = GetLineIndex(line + 1);
  long end = next >= 0 ? next : start + long(SendMessage(EM_LINELENGTH, WPARAM(start)));
  if (start == end && start == 0) {
    SetWindowText("");
    return true;
  }
  return DeleteSubText(start, end);
}

bool TKorvoEdit::RangeInText(long start, long end, long length) const {
  if (start < 0 || start > length) return false;
  return end == -1 || (end >= start && end <= length);
}

bool TKorvoEdit::GetSubText(char* out, int size, long start, long end) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  std::string text = GetWindowText();
  long length = long(text.size());
  if (!RangeInText(start, end, length) || !SetSelection(start, end)) return false;
  if (end == -1) end = length;
  long wanted = end - start;
  if (library_) {
    SendMessage(KE_PM_SELECTED_TEXT, WPARAM(size), LPARAM(out));
  } else {
    long n = wanted < size - 1 ? wanted : size - 1;
    std::memcpy(out, text.data() + start, size_t(n));
    out[n] = 0;
  }
  return wanted <= size - 1;
}

// ---- search ----

// Plain text in the window text: forward the first match at or after from, backward the
// last that begins at or before it. Whole words stand between blanks or line ends.
long TKorvoEdit::FindInText(long from, const char* pattern, bool caseSensitive, bool wholeWord,
                            bool up) const {
  std::string text = GetWindowText();
  long length = long(text.size()), n = long(std::strlen(pattern));
  long last = length - n;
  auto matchAt = [&](long at) {
    if (!SameChars(text.data() + at, pattern, size_t(n), caseSensitive)) return false;
    if (!wholeWord) return true;
    return (at == 0 || IsBlank(text[size_t(at - 1)])) && (at + n >= length || IsBlank(text[size_t(at + n)]));
  };
  if (!up) {
    for (long at = from < 0 ? 0 : from; at <= last; ++at)
      if (matchAt(at)) return at;
  } else {
    for (long at = from < last ? from : last; at >= 0; --at)
      if (matchAt(at)) return at;
  }
  return -1;
}

// The search starts at the selection's start. Forward it steps one character past a
// present match (a non-empty selection), backward always one character back, so that
// find-next moves on while a first search, or one after a replacement, misses nothing.
long TKorvoEdit::Search(long, const char* text, bool caseSensitive, bool wholeWord, bool up) {
  if (!text || !*text || !HWindow) return -1;
  size_t n = strnlen(text, size_t(MaxSearchText) + 1);
  if (n > size_t(MaxSearchText) || std::strpbrk(text, "\r\n")) return -1;
  long selStart = 0, selEnd = 0;
  GetSelection(selStart, selEnd);
  if (up && selStart == 0) return -1;  // nothing before the text's start
  bool stepForward = !up && selEnd != selStart;

  if (!library_) {
    long at =
        FindInText(up ? selStart - 1 : selStart + (stepForward ? 1 : 0), text, caseSensitive, wholeWord, up);
    if (at < 0) return -1;
    SendMessage(EM_SETSEL, WPARAM(at), LPARAM(at + long(n)));
    SendMessage(EM_SCROLLCARET);
    return at;
  }

  KorvoSearchRequest request;
  std::memset(&request, 0, sizeof request);
  request.flags = KESF_SELECT | KESF_PLAIN;
  if (!caseSensitive) request.flags |= KESF_IGNORE_CASE;
  if (wholeWord) request.flags |= KESF_WHOLE_WORD;
  std::memcpy(request.pattern, text, n);

  SetSelection(selStart, selStart);  // the caret at the selection's start
  if (up)
    SendMessage(KE_CHAR_LEFT);
  else if (stepForward)
    SendMessage(KE_CHAR_RIGHT);
  // The control answers the match's position in its line + 1, or 0 when there is none.
  LRESULT found = SendMessage(up ? KE_FIND_BACKWARD : KE_FIND_FORWARD, 0, LPARAM(&request));
  if (found <= 0) {
    SetSelection(selStart, selEnd);  // a miss leaves the selection as it was
    return -1;
  }
  int32_t report[crCount] = {};
  SendMessage(KE_CARET_REPORT, 0, LPARAM(report));
  return long(found) - 1 + GetLineIndex(report[crLineNumber] - 1);
}

// ---- edit commands ----

void TKorvoEdit::CmEditUndo() { SendMessage(WM_UNDO); }
void TKorvoEdit::CmEditCut() { SendMessage(WM_CUT); }
void TKorvoEdit::CmEditCopy() { SendMessage(WM_COPY); }
void TKorvoEdit::CmEditPaste() { SendMessage(WM_PASTE); }
void TKorvoEdit::CmEditDelete() { DeleteSelection(); }
void TKorvoEdit::CmEditClear() { Clear(); }

void TKorvoEdit::CeEditUndo(TCommandEnabler& ce) { ce.Enable(IsModified()); }

void TKorvoEdit::CeSelectionNotEmpty(TCommandEnabler& ce) {
  long start = 0, end = 0;
  GetSelection(start, end);
  ce.Enable(start != end);
}

void TKorvoEdit::CeEditPaste(TCommandEnabler& ce) { ce.Enable(::IsClipboardFormatAvailable(CF_TEXT) != 0); }

void TKorvoEdit::CeEditClear(TCommandEnabler& ce) { ce.Enable(GetNumLines() > 1 || GetLineLength(0) > 0); }

// ---- validators ----

void TKorvoEdit::SetValidator(TValidator* validator) {
  if (validator == validator_) return;
  delete validator_;
  validator_ = validator;
}

bool TKorvoEdit::IsValid(bool reportErr) {
  if (!validator_ || !HWindow) return true;
  std::string text = GetWindowText();
  return reportErr ? validator_->Valid(text.c_str(), this) : validator_->IsValid(text.c_str());
}

void TKorvoEdit::ValidatorError() {
  if (HWindow) SetFocus();
  if (validator_) validator_->Error(this);
}

TKorvoEdit* TKorvoEdit::InvalidControl() { return g_invalidControl; }

// The validator moves the data of a one-line control when it asks to; it may rewrite the
// text, which then goes back to the window.
uint TKorvoEdit::Transfer(void* buffer, TTransferDirection direction) {
  if (validator_ && validator_->HasOption(TValidator::voTransfer) && HWindow && GetNumLines() <= 1) {
    std::string text = GetWindowText();
    size_t room = text.size() + 1 > TextLimit ? text.size() + 1 : TextLimit;
    std::vector<char> work(room + 256, 0);  // room for a validator that lengthens the text
    std::memcpy(work.data(), text.data(), text.size());
    uint used = validator_->Transfer(work.data(), buffer, direction);
    work.back() = 0;
    if (direction == tdSetData) SetWindowText(work.data());
    if (used) return used;
  }
  // TStatic's, reading the text as an edit control gives it.
  if (direction == tdGetData && TextLimit && HWindow) {
    std::string text = GetWindowText();
    char* out = static_cast<char*>(buffer);
    size_t n = text.size() < TextLimit - 1 ? text.size() : TextLimit - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return TextLimit;
  }
  return TStatic::Transfer(buffer, direction);
}

bool TKorvoEdit::CanClose() {
  if (!TStatic::CanClose()) return false;
  if (HWindow && IsWindowEnabled() && !IsValid(true)) {
    g_invalidControl = this;
    SetFocus();
    return false;
  }
  return true;
}

// ---- handlers ----

void TKorvoEdit::EvChar(uint key, uint, uint) {
  if (validator_ && key >= 0x20 && key != 0x7F) {
    // The text as it would be with the key typed over the selection.
    std::string text = GetWindowText();
    long start = 0, end = 0;
    GetSelection(start, end);
    long length = long(text.size());
    if (start > length) start = length;
    if (end > length || end < start) end = start;
    text.replace(size_t(start), size_t(end - start), 1, char(key));
    std::vector<char> input(text.begin(), text.end());
    input.resize(input.size() + 256, 0);  // room for a validator that fills
    if (!validator_->IsValidInput(input.data(), false)) {
      ::MessageBeep(0);
      return;
    }
  }
  DefaultProcessing();
}

void TKorvoEdit::ENErrSpace() {
  ::MessageBeep(0);
  DefaultProcessing();
}

uint TKorvoEdit::EvGetDlgCode(MSG*) {
  uint code = uint(DefaultProcessing());
  if (!IsValid()) code |= DLGC_WANTTAB;
  return code;
}

void TKorvoEdit::EvKeyDown(uint key, uint, uint) {
  if (key == VK_TAB && !IsValid()) return;
  DefaultProcessing();
}

// Leaving for another window of the application (not the OK or Cancel button) with text
// the validator refuses: the parent hears of it after the focus has moved.
void TKorvoEdit::EvKillFocus(HWND getFocus) {
  DefaultProcessing();
  if (!validator_ || !getFocus || !Parent || !Parent->HWindow) return;
  DWORD process = 0;
  ::GetWindowThreadProcessId(getFocus, &process);
  if (process != ::GetCurrentProcessId()) return;
  int id = ::GetDlgCtrlID(getFocus);
  if (id == IDOK || id == IDCANCEL) return;
  if (IsValid()) return;
  g_invalidControl = this;
  Parent->PostMessage(WM_CHILDINVALID, WPARAM(HWindow));
}

void TKorvoEdit::EvSetFocus(HWND) {
  if (g_invalidControl == this) g_invalidControl = nullptr;
  DefaultProcessing();
}

LRESULT TKorvoEdit::EvChildInvalid(WPARAM, LPARAM) {
  ValidatorError();
  return 0;
}
