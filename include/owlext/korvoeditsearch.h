// TKorvoEditSearch: a multi-line TKorvoEdit with the find, replace and find-next commands
// (CM_EDITFIND, CM_EDITREPLACE, CM_EDITFINDNEXT) over the common find and replace
// dialogs. One modeless dialog at a time: a find or replace command while one is open
// does nothing. Each press of the dialog's buttons searches from the caret; Replace
// replaces the match it finds, Replace All repeats until nothing more is found. A miss
// under find-next or replace says so in a box with the find text; under replace-all the
// loop just ends.
#pragma once

#include <string>

#include "owlext/korvoedit.h"
#include "winlib/findrepl.h"

class OVGUI2_API TKorvoEditSearch : public TKorvoEdit {
 public:
  // Text limit 0; keeps the selection shown while another window has the focus.
  TKorvoEditSearch(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                   TModule* module = nullptr);
  ~TKorvoEditSearch() override;

  // Opens again the dialog that was open before the window was re-created.
  void SetupWindow() override;

  void CmEditFind();
  void CmEditReplace();
  void CmEditFindNext();
  LRESULT EvFindMsg(WPARAM, LPARAM findReplace);  // "commdlg_FindReplace"

  TFindReplaceDialog::TData& GetSearchData() { return searchData_; }
  TFindReplaceDialog* GetSearchDialog() const { return searchDialog_; }
  uint GetSearchCommand() const { return searchCmd_; }  // CM_EDITFIND, CM_EDITREPLACE or 0
  // The text of the not-found box: format (the "not found" string) with what in place of
  // its first "%s"; every other "%" stays as written.
  static std::string NotFoundText(const char* format, const char* what);

 protected:
  // One pass of the search (repeated under replace-all) with the search data's flags.
  void DoSearch();
  // Shows text in a warning box owned by owner, captioned with the application's name;
  // answers the box's result.
  virtual int NotFoundBox(HWND owner, const char* text);

 private:
  void OpenDialog(uint command);
  bool DialogOpen() const;

  TFindReplaceDialog::TData searchData_;
  TFindReplaceDialog* searchDialog_ = nullptr;  // owned
  uint searchCmd_ = 0;

  DECLARE_RESPONSE_TABLE(TKorvoEditSearch);
};
