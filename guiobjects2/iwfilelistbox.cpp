// IWFileListBox: the published "FileListBox": the folder and filter listed, the Show
// properties on the attribute bits, the selected entry's kind and full path, drive
// selection, the stream block.
#include "guiobjects2/iwfilelistbox.h"

#include <memory>

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

Faultp<InterObjRep>* IWFileListBox::PO_Object = nullptr;
const POClassRow& IWFileListBox::PO_Row() { return DllInstance::Row(kOviui2FileListBox); }

namespace {

const size_t kMaxPath = MAX_PATH;  // 260: the folder and path buffers

// A "[-x-]" entry of the listing.
bool IsDriveEntry(const std::string& text) {
  return text.size() == 5 && text[0] == '[' && text[1] == '-' && text[3] == '-' && text[4] == ']';
}

// The name inside a "[name]" entry; "" for any other text.
std::string BracketedName(const std::string& text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return std::string();
  return text.substr(1, text.size() - 2);
}

std::string JoinPath(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

}  // namespace

IWFileListBox::IWFileListBox(IUnknown* outer) : POClass(outer) {}

IWFileListBox::~IWFileListBox() = default;

void IWFileListBox::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "FileSelectedType", {{"Nothing", 0}, {"Drive", 1}, {"Directory", 2}, {"File", 3}});
  PO_Property(sig, "Path", 6, &IWFileListBox::pdSetPath, &IWFileListBox::pdGetPath);
  PO_Property(sig, "Filter", 6, &IWFileListBox::pdSetFilter, &IWFileListBox::pdGetFilter);
  PO_EnumProperty(sig, "ShowDrives", "Boolean", &IWFileListBox::pdSetShowDrives, &IWFileListBox::pdGetShowDrives);
  PO_EnumProperty(sig, "ShowDirs", "Boolean", &IWFileListBox::pdSetShowDirs, &IWFileListBox::pdGetShowDirs);
  PO_EnumProperty(sig, "ShowFiles", "Boolean", &IWFileListBox::pdSetShowFiles, &IWFileListBox::pdGetShowFiles);
  PO_EnumProperty(sig, "SelType", "FileSelectedType", nullptr, &IWFileListBox::pdGetSelType);
  PO_Property(sig, "SelPath", 6, nullptr, &IWFileListBox::pdGetSelPath);
  PO_Method(sig, "Sub Refresh()", &IWFileListBox::imRefresh);
  PO_Method(sig, "Sub SelectDrive(ByVal path as string)", &IWFileListBox::imSelectDrive);
  PO_Method(sig, "Function FindString(ByVal itemPrefix As String, ByVal startIndex As Integer) as Integer",
            &IWListBox::imFindString);
}

POApply IWFileListBox::PO_Stage(OCLStream& s, unsigned) {
  ULONG attributes = 0;
  s.read(&attributes);
  return [=]() { attributes_ = (uint32_t)attributes; };
}

void IWFileListBox::PO_Write(OCLStream& s) { s.write((ULONG)attributes_); }

void IWFileListBox::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the list box's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWFileListBox::clone(const IInterObj& source) {
  const IWFileListBox* from = dynamic_cast<const IWFileListBox*>(&source);
  if (!from) return;
  attributes_ = from->attributes_;
  filter_ = from->filter_;
  path_ = from->path_;
  IWListBox::clone(source);
}

// The new window lists the folder at set-up; the selected entries are found again by
// their text.
void IWFileListBox::DoReCreate(void* arg) {
  std::unique_ptr<TListBoxData> data(static_cast<TListBoxData*>(arg));
  if (data) {
    IWWindow::DoReCreate(nullptr);
    if (HWindow)
      for (int at : data->SelIndices) {
        if (at < 0 || (size_t)at >= data->Strings.size()) continue;
        int row = FindExactString(data->Strings[(size_t)at].c_str(), -1);
        if (row < 0) continue;
        if (IsMultiSelect())
          ::SendMessageA(HWindow, LB_SETSEL, TRUE, (LPARAM)row);
        else
          SetSelIndex(row);
      }
  }
  changed();
}

// The set-up style is asked for at the first set-up only: a window made again for a
// style property keeps what that property set (the combo box's Sorted).
void IWFileListBox::SetupWindow() {
  if (!IsFlagSet(kInSetup)) Attr.Style |= kSetupStyle;
  IWControl::SetupWindow();
  Refill(false);
}

// ---- the listing ----

std::string IWFileListBox::ListingDirectory() const {
  std::string dir;
  if (!path_.empty()) {
    dir = path_.substr(0, kMaxPath - 1);
  } else {
    char buffer[kMaxPath] = "";
    DWORD n = ::GetCurrentDirectoryA((DWORD)sizeof buffer, buffer);
    if (n > 0 && n < sizeof buffer) dir.assign(buffer, n);
  }
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

void IWFileListBox::Refill(bool fromBasic) {
  if (!HWindow) return;
  ClearList();
  std::string dir = ListingDirectory();
  std::string filter = filter_.empty() ? std::string("*") : filter_;
  if (dir.size() + 1 + filter.size() + 1 >= kSpecBuffer) {
    if (fromBasic)
      throw StoreException("The folder and file pattern are too long to list: Path (" +
                           std::to_string(dir.size()) + " characters) and Filter (" +
                           std::to_string(filter.size()) + " characters) may together have at most " +
                           std::to_string(kSpecBuffer - 3) + ".");
    return;
  }
  DirectoryList(attributes_, JoinPath(dir, filter).c_str());
}

void IWFileListBox::SetAttributes(uint32_t bits, bool on) {
  attributes_ = on ? attributes_ | bits : attributes_ & ~bits;
  changed();
  Refill(true);
}

IWFileListBox::SelectedType IWFileListBox::Classify(const std::string& dir, const std::string& text) {
  if (text.empty()) return kSelNothing;
  if (IsDriveEntry(text)) return kSelDrive;
  std::string name = BracketedName(text);
  if (!name.empty()) {
    DWORD attrs = ::GetFileAttributesA(JoinPath(dir, name).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return kSelDirectory;
  }
  return kSelFile;
}

std::string IWFileListBox::FullPathOf(const std::string& dir, const std::string& text) {
  switch (Classify(dir, text)) {
    case kSelNothing:
      return std::string();
    case kSelDrive:
      return std::string(1, text[2]) + ":";
    case kSelDirectory:
      return JoinPath(dir, BracketedName(text));
    default:
      return JoinPath(dir, text);
  }
}

std::string IWFileListBox::SelectedText() const { return ValString(pdGetText()).str(); }

// ---- properties and methods ----

ValStringRep* IWFileListBox::pdGetPath() {
  if (!path_.empty()) return new ValStringRep(path_);
  char buffer[kMaxPath] = "";
  DWORD n = ::GetCurrentDirectoryA((DWORD)sizeof buffer, buffer);
  return new ValStringRep(n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string());
}

// A path is kept absolute; one that cannot be made so (or whose full name does not fit
// a path) is dropped, and the current folder is listed.
void IWFileListBox::pdSetPath(const char* path) {
  std::string given = path ? path : "";
  if (given.empty()) {
    path_.clear();
  } else {
    char full[kMaxPath] = "";
    DWORD n = ::GetFullPathNameA(given.c_str(), (DWORD)sizeof full, full, nullptr);
    path_ = n > 0 && n < sizeof full ? std::string(full, n) : std::string();
  }
  Refill(true);
}

ValStringRep* IWFileListBox::pdGetFilter() { return new ValStringRep(filter_.empty() ? "*" : filter_); }

void IWFileListBox::pdSetFilter(const char* filter) {
  filter_ = filter ? filter : "";
  Refill(true);
}

long IWFileListBox::pdGetSelType() {
  if (!HWindow) return kSelNothing;
  return Classify(ListingDirectory(), SelectedText());
}

ValStringRep* IWFileListBox::pdGetSelPath() {
  if (!HWindow) return new ValStringRep("");
  return new ValStringRep(FullPathOf(ListingDirectory(), SelectedText()));
}

void IWFileListBox::imRefresh() {
  Refill(true);
  IWWindow::imRefresh();
}

// Selects the entry of the drive the argument's first character names; no "Click".
void IWFileListBox::imSelectDrive(const char* path) {
  if (!HWindow || !path || !*path) return;
  char entry[] = "[-x-]";
  entry[2] = path[0];
  SetSelString(entry, -1);
}

// What the list shows: the filter and the kinds of entry (not the path, which names a
// folder of the machine the file was saved on); the file combo box's too.
const char* const* IWFileListBox::TextUnloadFields() const {
  static const char* const kNames[] = {"Filter", "ShowDrives", "ShowDirs", "ShowFiles", nullptr};
  return kNames;
}
