// TKorvoEdit: the source editor control behind the interface of an edit control.
//
// Each wrapper loads "ovkored.dll" by name and holds that one reference until it is
// destroyed, so the library stays loaded while any wrapper (made from a rectangle or from
// a dialog resource) lives. With the library the window is of the class "KORVOEDIT" and
// selection, ranges and search go through the control's private messages; without it the
// window is a standard "EDIT" and the wrapper does the same over the edit control's text,
// so every operation answers alike either way.
//
// Positions are character indexes into the window text, a line break counting two (CR LF).
// Lines are numbered from 0. A range's end of -1 means the end of the text.
//
// Validators: SetValidator takes ownership. Typed characters that the validator refuses
// (IsValidInput) are dropped with a beep; CanClose refuses while the text is not valid and
// puts the focus on the control. The handlers ENErrSpace, EvGetDlgCode, EvKeyDown,
// EvKillFocus, EvSetFocus and EvChildInvalid are for the response tables of derived
// windows: this class's own table lists only the edit commands and typing.
#pragma once

#include "owlext/ovgui2_api.h"
#include "winlib/static.h"

class OVGUI2_API TKorvoEdit : public TStatic {
 public:
  // Adds border, tab stop and automatic horizontal scroll; a multi-line control also gets
  // both scroll bars, the multi-line and the automatic vertical scroll styles.
  TKorvoEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, uint textLimit = 0,
             bool multiline = false, TModule* module = nullptr);
  // A control of a dialog resource (whose template names the class "KORVOEDIT").
  TKorvoEdit(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  ~TKorvoEdit() override;

  static const char* const LibraryName;  // "ovkored.dll"
  // True when this wrapper holds the editor library (its window is a "KORVOEDIT").
  bool HasEditorLibrary() const { return library_ != nullptr; }

  const char* GetClassName() override;  // "KORVOEDIT" with the library, else "EDIT"
  void SetupWindow() override;          // limits the text to TextLimit - 1 (when not 0)
  void Clear() override;                // deletes the whole text
  uint Transfer(void* buffer, TTransferDirection direction) override;
  bool CanClose() override;

  // ---- selection and text ----
  // The window text as an edit control gives it (these hide TWindow's and TStatic's: the
  // editor control counts the terminator in its answer and ends a text of several lines
  // with one more line break).
  std::string GetWindowText() const;
  int GetWindowTextLength() const { return int(GetWindowText().size()); }
  std::string GetText() const { return GetWindowText(); }
  void GetSelection(long& start, long& end) const;
  bool SetSelection(long start, long end);  // equal ends place the caret
  void Insert(const char* text);            // replaces the selection
  int GetNumLines() const;
  long GetLineIndex(long line) const;  // -1 for a line past the last
  long GetLineFromPos(long pos) const;
  bool IsModified() const;
  void ClearModify();
  // The length of a line; a negative line means the caret's; 0 past the last line.
  int GetLineLength(long line) const;
  // Copies a line into buf of size characters (terminator included). Answers true when
  // the whole line fitted; a longer line is cut. A size of 0 or less answers false and
  // touches nothing; sizes 1 to 3 store an empty text and answer whether the line is
  // short enough to have fitted.
  bool GetLine(char* buf, int size, long line) const;
  // A new copy of the window text of size characters (0: the text's length + 1), cut to
  // fit; UnlockBuffer writes it back when update is true and frees it.
  char* LockBuffer(uint size = 0);
  void UnlockBuffer(char* text, bool update = false);
  // Deletes the selection; false when it is empty.
  bool DeleteSelection();
  bool DeleteSubText(long start, long end);
  // Deletes a line (-1: the caret's) with its line break; the last line is deleted to its
  // end. The only, empty line empties the text and answers true.
  bool DeleteLine(long line);
  // Selects the range and copies its text into out (size characters, terminator
  // included). A range outside the text stores an empty text and answers false; a text
  // longer than out is cut and answers false.
  bool GetSubText(char* out, int size, long start, long end);

  // Searches plain text from the caret, stepping over the present match first (the
  // selection, when there is one), and selects what it finds. start is not used.
  // Answers the match's character index, or -1: not found, an empty or missing text, or
  // a text the control cannot take (longer than MaxSearchText or holding a line break);
  // those last send nothing to the control.
  long Search(long start, const char* text, bool caseSensitive = false, bool wholeWord = false,
              bool up = false);
  enum : int { MaxSearchText = 127 };

  // ---- edit commands (CM_EDITUNDO .. CM_EDITCLEAR) and their enabling ----
  void CmEditUndo();
  void CmEditCut();
  void CmEditCopy();
  void CmEditPaste();
  void CmEditDelete();
  void CmEditClear();
  void CeEditUndo(TCommandEnabler& ce);           // the control reports a change
  void CeSelectionNotEmpty(TCommandEnabler& ce);  // cut, copy, delete
  void CeEditPaste(TCommandEnabler& ce);          // the clipboard holds text
  void CeEditClear(TCommandEnabler& ce);          // more than one line, or a first line with text

  // ---- validators ----
  void SetValidator(TValidator* validator);  // takes ownership; deletes the previous one
  TValidator* GetValidator() const { return validator_; }
  // True without a validator; reportErr lets the validator report a refusal.
  bool IsValid(bool reportErr = false);
  // Focuses the control and lets the validator report its error.
  void ValidatorError();
  // The control that last lost the focus (or refused to close) with text its validator
  // refuses; null when none, or once it has the focus again or is gone.
  static TKorvoEdit* InvalidControl();

  // ---- handlers for derived windows' tables ----
  void ENErrSpace();
  uint EvGetDlgCode(MSG* msg);
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvKillFocus(HWND getFocus);
  void EvSetFocus(HWND lostFocus);
  LRESULT EvChildInvalid(WPARAM child, LPARAM);  // WM_CHILDINVALID (0x7FFE)

 protected:
  void EvChar(uint key, uint repeatCount, uint flags);  // refuses what the validator refuses

 private:
  HMODULE library_ = nullptr;  // this wrapper's reference to the editor library
  TValidator* validator_ = nullptr;

  void TakeLibrary();
  bool RangeInText(long start, long end, long length) const;
  long FindInText(long from, const char* text, bool caseSensitive, bool wholeWord, bool up) const;

  DECLARE_RESPONSE_TABLE(TKorvoEdit);
};
