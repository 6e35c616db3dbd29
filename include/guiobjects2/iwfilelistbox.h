// IWFileListBox: the published "FileListBox" (prototype parent "ListBox"): the list box
// filled by the window library's directory listing (winlib/dirlisting.h) of one folder
// ("Path", the current folder when empty) with the entries that match "Filter" ("*"
// when empty) and carry the attribute bits asked for: by default every file but hidden
// and system ones. Files come first, then folders as "[name]", then drives as "[-x-]".
// The list does not navigate: a program sets Path from SelPath to move.
//
// The list is filled again at set-up and after each change of Path, Filter or a Show
// property, and on "Refresh". A folder and filter too long for the listing leave the list
// empty; a change from Basic then fails with an error naming Path and Filter.
//
// Stream block (revision 1): the list box's complete block, then the attributes (32
// bits). Path and Filter are neither stored nor unloaded as text. A damaged block or a
// revision above 1 fails with ObjectLoadFailed naming "FileListBox".
#pragma once

#include <string>

#include "guiobjects2/iwlistbox.h"

class OVIUI2_API IWFileListBox : public POClass<IWFileListBox, IWListBox> {
 public:
  // The listing's attribute bits ("DDL_" values) the properties set.
  enum Attribute : uint32_t {
    kReadOnly = 0x0001,
    kArchive = 0x0020,
    kFiles = kReadOnly | kArchive,
    kDirectories = 0x0010,
    kDrives = 0x4000,
    kExclusive = 0x8000,
    kDefaultAttributes = kExclusive | kFiles,
  };
  // "FileSelectedType".
  enum SelectedType : long { kSelNothing = 0, kSelDrive = 1, kSelDirectory = 2, kSelFile = 3 };
  // The buffer the folder, a backslash, the filter and the terminator must fit.
  static const size_t kSpecBuffer = 516;

  explicit IWFileListBox(IUnknown* outer);
  ~IWFileListBox() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // Copies the attributes, the filter and the path from another file list box, then what
  // the list box copies.
  void clone(const IInterObj& source) override;

  // The window is listed anew when it is re-created: only the selection is carried.
  void DoReCreate(void* arg) override;
  // The no-integral-height style for the next window, the control's set-up, the listing.
  void SetupWindow() override;

  // ---- properties and methods ----
  ValStringRep* pdGetPath();
  void pdSetPath(const char* path);
  ValStringRep* pdGetFilter();
  void pdSetFilter(const char* filter);
  long pdGetShowDrives() { return (attributes_ & kDrives) ? -1 : 0; }
  void pdSetShowDrives(long on) { SetAttributes(kDrives, on != 0); }
  long pdGetShowDirs() { return (attributes_ & kDirectories) ? -1 : 0; }
  void pdSetShowDirs(long on) { SetAttributes(kDirectories, on != 0); }
  long pdGetShowFiles() { return (attributes_ & kFiles) ? -1 : 0; }
  const char* const* TextUnloadFields() const override;
  void pdSetShowFiles(long on) { SetAttributes(kFiles, on != 0); }
  long pdGetSelType();
  ValStringRep* pdGetSelPath();
  void imRefresh();
  void imSelectDrive(const char* path);

  uint32_t Attributes() const { return attributes_; }

  // The folder listed: the path (at most 259 characters), else the current folder; one
  // trailing backslash removed.
  std::string ListingDirectory() const;
  // What kind of entry text is in a listing of dir: "[-x-]" a drive, "[name]" a folder
  // when dir holds that folder, anything else a file; nothing for "".
  static SelectedType Classify(const std::string& dir, const std::string& text);
  // The full path of entry text of a listing of dir ("x:" for a drive).
  static std::string FullPathOf(const std::string& dir, const std::string& text);

  static IWFileListBox* Native(InterObjRep* obj) { return POClass<IWFileListBox, IWListBox>::Native(obj); }

 protected:
  // Clears the list and lists the folder again; nothing without a window. A folder and
  // filter too long for the listing leave the list empty, and fail with a Basic error
  // when fromBasic.
  void Refill(bool fromBasic);
  // The selected entry's text ("" without a window or a selection).
  virtual std::string SelectedText() const;
  // The style bit the set-up adds (the list box's no-integral-height, the combo box's sort).
  static const uint32_t kSetupStyle = 0x0100;

 private:
  void SetAttributes(uint32_t bits, bool on);

  uint32_t attributes_ = kDefaultAttributes;
  std::string filter_;  // "" lists "*"
  std::string path_;    // "" lists the current folder
};
