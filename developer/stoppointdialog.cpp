// The stop-point editors' shared part: the list, the fields, the checks of Set, Delete.
#include "developer/stoppointdialog.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "developer/dllinstance.h"
#include "parser/ovparse.h"
#include "store/debugger.h"
#include "store/evalable.h"
#include "store/storeapp.h"
#include "utils/xexception.h"
#include "winlib/listbox.h"
#include "winlib/static.h"

namespace {

const char kSourceName[] = "DBGEDIT";

// Boxes of the tools: task-modal with the exclamation icon.
enum : unsigned { kErrorBox = 0x2030 };

const char kPassCountCaption[] = "Pass Count";
const char kPassCountText[] = "The pass count must be a number from 0 to 2147483647.";

bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The pass count as "%d" reads it: leading blanks, a sign, digits. No digits: 0. False
// for a count that is negative or too large for the stop point.
bool ScanPassCount(const std::string& text, int& count) {
  // "12abc" gives 12, and an empty text or a lone "-" gives 0. "-5" and "2147483648" are refused.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = p + ((*p == '-' || *p == '+') ? 1 : 0);
  if (*digits < '0' || *digits > '9') {
    count = 0;
    return true;
  }
  // strtoll sets errno on overflow but doesn't reset it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  long long value = std::strtoll(p, nullptr, 10);
  if (errno == ERANGE || value < 0 || value > INT_MAX) return false;
  count = int(value);
  return true;
}

}  // namespace

const char* const TStopPointDialog::kParsingError = "Parsing Error";
const char* const TStopPointDialog::kIllegalExpression = "Illegal Expression";

// Works through the control ids in ids, so the same code can serve different dialog templates.
// Everything rests on one match: line i of the list is the stop point that StopPointAt(i) returns,
// and the fields, Set and Delete all find their stop point that way.
TStopPointDialog::TStopPointDialog(TWindow* parent, Debugger& debugger, const Ids& ids, TModule* module)
    : TDialog(parent, ids.resId, module ? module : DllInstance::Module()), debugger_(debugger), ids_(ids) {}

TStopPointDialog::~TStopPointDialog() = default;

void TStopPointDialog::SetupWindow() {
  TDialog::SetupWindow();
  if (!list_) {  // once: a dialog run again keeps its control objects
    list_ = new TListBox(this, ids_.list, GetModule());
    // The edit objects aren't kept in members; they hang on this dialog as children, and FieldText
    // finds them by id.
    for (int id : {ids_.condition, ids_.action, ids_.passCount}) new TEdit(this, id, 0, GetModule());
  }
  CreateChildren();
  if (!list_->HWindow) utilsAssert(ids_.listName, kSourceName, __LINE__);
  FillList();
}

// The ids are known only at run time, so they are compared here. Anything that isn't one of the
// three goes to the base class.
LRESULT TStopPointDialog::EvCommand(uint id, HWND ctl, uint notifyCode) {
  if (ctl && int(id) == ids_.list && notifyCode == LBN_SELCHANGE) {
    FillFields();
    return 0;
  }
  if (notifyCode == BN_CLICKED && int(id) == ids_.set) {
    CmSet();
    return 0;
  }
  if (notifyCode == BN_CLICKED && int(id) == ids_.remove) {
    CmDelete();
    return 0;
  }
  return TDialog::EvCommand(id, ctl, notifyCode);
}

void TStopPointDialog::FillList() {
  if (!list_ || !list_->HWindow) return;
  list_->ClearList();
  char line[kStopPointDescriptionSize];
  // Stops at the first null and adds the lines in order, which keeps list positions equal to
  // StopPointAt indexes.
  for (int i = 0; StopPoint* sp = StopPointAt(i); ++i) {
    sp->description(line, sizeof line);
    list_->AddString(line);
  }
  list_->SetSelIndex(0);
  FillFields();
}

StopPoint* TStopPointDialog::Selected() {
  int index = list_ && list_->HWindow ? list_->GetSelIndex() : -1;
  return index >= 0 ? StopPointAt(index) : nullptr;
}

void TStopPointDialog::FillFields() {
  StopPoint* sp = Selected();
  // With no stop point selected the fields keep their text, so deleting the last one leaves its
  // values on screen.
  if (!sp) return;
  Check(HWindow, ids_.active, (sp->flags() & SPF_ACTIVE) != 0);
  Check(HWindow, ids_.deleteOnFire, (sp->flags() & SPF_DELETE_ON_FIRE) != 0);
  Check(HWindow, ids_.disableOnFire, (sp->flags() & SPF_DISABLE_ON_FIRE) != 0);
  ::SetDlgItemTextA(HWindow, ids_.condition, sp->conditionText());
  ::SetDlgItemTextA(HWindow, ids_.action, sp->actionText());
  char count[16];
  // Pads to six places, so 3 is shown after five blanks, which ScanPassCount skips when reading it
  // back.
  std::snprintf(count, sizeof count, "%6d", sp->passCount());
  ::SetDlgItemTextA(HWindow, ids_.passCount, count);
}

std::string TStopPointDialog::FieldText(int id) const {
  TWindow* field = ChildWithId(id);
  return field ? field->GetWindowText() : std::string();
}

// After the box is closed the focus goes to the offending field with all its text selected, ready
// to be typed over.
void TStopPointDialog::Refuse(const char* text, const char* caption, int id) {
  StoreApplication::MessageBox(nullptr, text, caption, kErrorBox);
  if (HWND item = GetDlgItem(id)) {
    ::SetFocus(item);
    ::SendMessageA(item, EM_SETSEL, 0, -1);
  }
}

// Asked when parsing gives no condition. The answer here accepts that; true would stop Set.
bool TStopPointDialog::RefuseEmptyCondition(const std::string&) { return false; }

// Reads and checks all fields without changing the stop point, so a refusal at any step leaves it
// as it was. The first bad field is the one reported, in the order condition, action, pass count.
bool TStopPointDialog::ReadFields(const StopPoint& sp, Fields& out) {
  out.conditionText = FieldText(ids_.condition);
  try {
    out.condition.reset(ParserGetEvalableExpression(out.conditionText.c_str(), 1));
  } catch (const XException&) {
    Refuse(kIllegalExpression, kParsingError, ids_.condition);
    return false;
  }
  if (!out.condition && RefuseEmptyCondition(out.conditionText)) return false;
  out.actionText = FieldText(ids_.action);
  try {
    out.action.reset(ParserGetEvalableBlock(out.actionText.c_str(), 1));
  } catch (const XException& e) {
    Refuse(e.what(), kParsingError, ids_.action);
    return false;
  }
  if (!ScanPassCount(FieldText(ids_.passCount), out.passCount)) {
    Refuse(kPassCountText, kPassCountCaption, ids_.passCount);
    return false;
  }
  // Starts from the present flags so that bits without a check box survive; each box sets or
  // clears only its own bit.
  unsigned char flags = sp.flags();
  auto set = [&](int id, unsigned char bit) { flags = Checked(HWindow, id) ? (flags | bit) : (flags & ~bit); };
  set(ids_.active, SPF_ACTIVE);
  set(ids_.deleteOnFire, SPF_DELETE_ON_FIRE);
  set(ids_.disableOnFire, SPF_DISABLE_ON_FIRE);
  out.flags = flags;
  return true;
}

void TStopPointDialog::CmSet() {
  StopPoint* sp = Selected();
  if (!sp) {
    FillList();
    return;
  }
  Fields fields;
  if (!ReadFields(*sp, fields)) return;
  int index = list_->GetSelIndex();
  Apply(*sp, fields);
  // The descriptions may have changed: the list again, with the same line selected.
  FillList();
  // The rebuilt list may be shorter; then the first line stays selected.
  if (index < list_->GetCount()) {
    list_->SetSelIndex(index);
    FillFields();
  }
}

void TStopPointDialog::CmDelete() {
  if (StopPoint* sp = Selected()) Remove(*sp);
  // Runs even when nothing was selected, which brings the list up to date with the stop points.
  FillList();
}
