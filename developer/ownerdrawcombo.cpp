// The method editor window's owner-drawn lists: drawing, filling, finding.
#include "developer/ownerdrawcombo.h"

#include <set>

#include "developer/methodfielditerator.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/interobjiter.h"
#include "store/objectstore.h"
#include "utils/rwcstring.h"
#include "winlib/gdiobjects.h"

namespace {

// Goes before the names of embedded objects only. Row 0 carries the root's bare name, which
// SelectObject looks up in the store.
const char kIndent[] = "  ";

// Made when the library loads, deleted when it unloads.
TFont g_normalFont("Arial", 16, 0, 0, 0, FW_NORMAL, DEFAULT_PITCH | FF_DONTCARE, false, false, false,
                   DEFAULT_CHARSET);
// Has the same requested height as the normal font; MeasureItem sizes the rows from the normal
// font alone.
TFont g_boldFont("Arial", 16, 0, 0, 0, FW_BOLD, DEFAULT_PITCH | FF_DONTCARE, false, false, false,
                 DEFAULT_CHARSET);

// Made on first use.
HBRUSH SysBrush(int index) {
  static TBrush highlight(TColor(::GetSysColor(COLOR_HIGHLIGHT)));
  static TBrush window(TColor(::GetSysColor(COLOR_WINDOW)));
  return index == COLOR_HIGHLIGHT ? HBRUSH(highlight) : HBRUSH(window);
}

// Embedded objects of obj at any depth, each after its container.
template <class F>
void ForEmbedded(InterObjRep* obj, F&& each) {
  // The walk is depth first and leaves out obj itself: if obj holds A and C, and A holds B, the
  // callback sees A, B, C. FillWithObjects, ObjectIndex and ObjectAtIndex all count in this order,
  // so a change here moves list rows and indexes together.
  InterObjEmbedIterator it(obj);
  while (InterObjRep* e = it()) {
    each(e);
    ForEmbedded(e, each);
  }
}

}  // namespace

TOwnerDrawCombo::TOwnerDrawCombo(TWindow* owner, int id, int x, int y, int w, int h)
    : TComboBox(owner, id, x, y, w, h, kStyle), owner_(owner) {}

HFONT TOwnerDrawCombo::NormalFont() { return g_normalFont; }
HFONT TOwnerDrawCombo::BoldFont() { return g_boldFont; }

TOwnerDrawCombo::EntryState TOwnerDrawCombo::EntryStateAt(int) { return EntryState(); }

void TOwnerDrawCombo::MeasureItem(MEASUREITEMSTRUCT& measure) {
  // The measure structure carries no device context, so the font is measured on the screen's.
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, NormalFont());
  TEXTMETRICA tm = {};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  measure.itemHeight = UINT(tm.tmHeight);
}

void TOwnerDrawCombo::DrawItem(DRAWITEMSTRUCT& draw) {
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const bool focus = (draw.itemState & ODS_FOCUS) != 0;
  if (int(draw.itemID) == -1) {  // empty list
    if (selected) ::DrawFocusRect(draw.hDC, &draw.rcItem);
    return;
  }
  const std::string text = NameAt(int(draw.itemID));
  const EntryState state = EntryStateAt(int(draw.itemID));
  // The context is lent for this one row, so its font, brush and both colours are kept and put
  // back at the end.
  HGDIOBJ oldFont = ::SelectObject(draw.hDC, state.bold ? BoldFont() : NormalFont());
  int back, fore;
  if (selected) {
    back = COLOR_HIGHLIGHT;
    fore = COLOR_HIGHLIGHTTEXT;
  } else {
    back = COLOR_WINDOW;
    // Grey shows only on unselected rows; a selected one takes the highlight text colour whatever
    // its state.
    fore = state.grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  }
  HGDIOBJ oldBrush = ::SelectObject(draw.hDC, SysBrush(back));
  COLORREF oldBack = ::SetBkColor(draw.hDC, ::GetSysColor(back));
  COLORREF oldText = ::SetTextColor(draw.hDC, ::GetSysColor(fore));
  // ETO_OPAQUE fills the whole rectangle with the background colour, which also wipes what the row
  // showed before. The focus rectangle has to come after it or it would be painted over.
  const RECT& r = draw.rcItem;
  ::ExtTextOutA(draw.hDC, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(), UINT(text.size()),
                nullptr);
  if (focus) ::DrawFocusRect(draw.hDC, &r);
  ::SetTextColor(draw.hDC, oldText);
  ::SetBkColor(draw.hDC, oldBack);
  ::SelectObject(draw.hDC, oldBrush);
  ::SelectObject(draw.hDC, oldFont);
}

void TOwnerDrawCombo::FillWithObjects(InterObjRep* obj) {
  ClearList();
  if (!obj) return;
  // Index -1 appends, so the root stays at row 0 and each embedded object lands at its
  // ObjectIndex. Deeper levels get the same single indent.
  InsertString(obj->name(), -1);
  ForEmbedded(obj, [&](InterObjRep* e) { InsertString((kIndent + std::string(e->name())).c_str(), -1); });
}

void TOwnerDrawCombo::FillWithMethods(InterObjRep* obj) {
  ClearList();
  if (!obj) return;
  // A name found both in the signature and in the extension list is added once. The comparison is
  // by exact case.
  std::set<std::string> added;
  auto add = [&](const std::string& name) {
    if (!name.empty() && added.insert(name).second) AddString(name.c_str());
  };
  for (MethodFieldIterator it(obj->signature(), 1); it();) add(it.field()->name());
  RWCString ext;
  obj->getExtMethodList(ext);
  for (const std::string& name : ListedNames(ext.data())) add(name);
}

std::vector<std::string> TOwnerDrawCombo::ListedNames(const char* list) {
  std::vector<std::string> names;
  const std::string text = list ? list : "";
  // Splits at line feeds, drops one trailing carriage return and skips empty lines: "A\r\n\nB"
  // gives A and B. A last line without a line feed still counts.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

int TOwnerDrawCombo::FindByName(const std::string& name) const {
  // The exact-string search ignores case: confirm each hit until the search wraps.
  int first = FindExactString(name.c_str(), -1);
  // Each search starts after the last hit. With rows "foo" and "Foo", looking for "Foo" rejects
  // row 0 and returns 1; looking for "FOO" rejects both, comes back to row 0 and ends with -1.
  for (int at = first; at >= 0;) {
    if (NameAt(at) == name) return at;
    at = FindExactString(name.c_str(), at);
    if (at <= first) break;  // wrapped around
  }
  return -1;
}

int TOwnerDrawCombo::SelectByName(const std::string& name) {
  int at = FindByName(name);
  // When the name is missing, the present selection stays.
  if (at >= 0) SetSelIndex(at);
  return at;
}

std::string TOwnerDrawCombo::NameAt(int index) const {
  // Takes in -1 as well, so SelectedName gives an empty string when nothing is selected.
  if (index < 0 || index >= GetCount()) return std::string();
  return GetString(index);
}

std::string TOwnerDrawCombo::SelectedName() const { return NameAt(GetSelIndex()); }

int TOwnerDrawCombo::ObjectIndex(InterObjRep* root, InterObjRep* obj) {
  if (obj == root) return 0;
  int index = 0, found = -1;
  ForEmbedded(root, [&](InterObjRep* e) {
    ++index;
    // The walk cannot stop early, so the first position is kept. The result is -1 when obj is
    // neither the root nor embedded under it.
    if (e == obj && found < 0) found = index;
  });
  return found;
}

InterObjRep* TOwnerDrawCombo::ObjectAtIndex(InterObjRep* root, int index) {
  if (!root || index < 0) return nullptr;
  if (index == 0) return root;
  int at = 0;
  InterObjRep* found = nullptr;
  ForEmbedded(root, [&](InterObjRep* e) {
    // The inverse of ObjectIndex: the same count, starting at 1 for the first embedded object. An
    // index past the last one leaves the result null.
    if (++at == index) found = e;
  });
  return found;
}

bool TOwnerDrawCombo::SelectObject(InterObjRep* obj) {
  if (!obj || GetCount() <= 0) return false;
  // Works on a list filled by FillWithObjects, whose row 0 names the root.
  InterObjRep* root = ObjectStore::find(NameAt(0).c_str());
  if (!root) return false;
  int index = ObjectIndex(root, obj);
  if (index < 0) return false;
  // An index beyond the rows means the list is shorter than the object tree, so it is filled again
  // before the index is tested once more.
  if (index >= GetCount()) FillWithObjects(root);
  if (index >= GetCount()) return false;
  SetSelIndex(index);
  return true;
}
