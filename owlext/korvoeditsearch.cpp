// TKorvoEditSearch: find, replace and find-next through the common dialogs.
#include "owlext/korvoeditsearch.h"

#include <cstdio>
#include <string>

#include "winlib/applicat.h"
#include "winlib/module.h"

DEFINE_RESPONSE_TABLE1(TKorvoEditSearch, TKorvoEdit)
EV_COMMAND(CM_EDITFIND, CmEditFind), EV_COMMAND(CM_EDITREPLACE, CmEditReplace),
    EV_COMMAND(CM_EDITFINDNEXT, CmEditFindNext), EV_REGISTERED(FINDMSGSTRINGA, EvFindMsg), END_RESPONSE_TABLE;

TKorvoEditSearch::TKorvoEditSearch(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
                                   TModule* module)
    : TKorvoEdit(parent, id, text, x, y, w, h, 0, true, module), searchData_(FR_DOWN, 81) {
  Attr.Style |= ES_NOHIDESEL;
}

TKorvoEditSearch::~TKorvoEditSearch() { delete searchDialog_; }

// A window made again while its dialog was open gets the dialog back. The old dialog
// still talks to the old window: it goes first.
void TKorvoEditSearch::SetupWindow() {
  TKorvoEdit::SetupWindow();
  if (searchCmd_) {
    uint command = searchCmd_;
    searchCmd_ = 0;
    delete searchDialog_;
    searchDialog_ = nullptr;
    PostMessage(WM_COMMAND, command);
  }
}

bool TKorvoEditSearch::DialogOpen() const { return searchCmd_ && searchDialog_ && searchDialog_->HWindow; }

void TKorvoEditSearch::CmEditFind() { OpenDialog(CM_EDITFIND); }
void TKorvoEditSearch::CmEditReplace() { OpenDialog(CM_EDITREPLACE); }

void TKorvoEditSearch::OpenDialog(uint command) {
  if (DialogOpen()) return;
  searchCmd_ = command;
  delete searchDialog_;
  searchDialog_ = nullptr;
  if (command == CM_EDITFIND)
    searchDialog_ = new TFindDialog(this, searchData_);
  else
    searchDialog_ = new TReplaceDialog(this, searchData_);
  try {
    searchDialog_->Create();
  } catch (...) {
    searchCmd_ = 0;
    throw;
  }
}

LRESULT TKorvoEditSearch::EvFindMsg(WPARAM, LPARAM findReplace) {
  if (searchDialog_) searchDialog_->UpdateData(findReplace);
  if (searchData_.Flags & FR_DIALOGTERM)
    searchCmd_ = 0;
  else
    DoSearch();
  return 0;
}

// Find-next searches only: replace flags left from the dialog's last button must not
// replace anything.
void TKorvoEditSearch::CmEditFindNext() {
  if (DialogOpen()) searchDialog_->UpdateData();
  searchData_.Flags &= ~uint32_t(FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM);
  searchData_.Flags |= FR_FINDNEXT;
  DoSearch();
}

void TKorvoEditSearch::DoSearch() {
  const uint32_t flags = searchData_.Flags;
  const bool up = !(flags & FR_DOWN);
  do {
    long at = Search(-1, searchData_.FindWhat, (flags & FR_MATCHCASE) != 0, (flags & FR_WHOLEWORD) != 0, up);
    if (at < 0) {
      if (!(flags & FR_REPLACEALL) && (flags & (FR_FINDNEXT | FR_REPLACE))) {
        TModule* module = GetApplicationObject();
        if (!module) module = GetWinLibModule();
        char format[256];
        module->LoadString(IDS_WLNOTFOUND, format, sizeof format);
        std::string text = NotFoundText(format, searchData_.FindWhat);
        NotFoundBox(DialogOpen() ? searchDialog_->HWindow : HWindow, text.c_str());
      }
      break;
    }
    if (flags & (FR_REPLACE | FR_REPLACEALL)) {
      Insert(searchData_.ReplaceWith);
      // Upwards the next search starts before the replacement, not inside it.
      if (up) SetSelection(at, at);
    }
  } while (flags & FR_REPLACEALL);
}

std::string TKorvoEditSearch::NotFoundText(const char* format, const char* what) {
  // The string is a translator's and the text the user's: neither is a printf format.
  std::string text = format ? format : "";
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, what ? what : "");
  return text;
}

int TKorvoEditSearch::NotFoundBox(HWND owner, const char* text) {
  TApplication* app = GetApplicationObject();
  std::string caption = app ? app->GetName() : std::string();
  return ::MessageBoxA(owner, text, caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}
