// FileDialog: the open and save-as dialogs' record, properties and stream fields.
#include "dialogs/filedialog.h"

#include <memory>
#include <string>
#include <typeinfo>

#include "cdlginternal.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"

namespace {

// Holds what the open and save-as dialogs have in common: one record, data_, which the Basic
// properties read and write, the stream functions load and save, and imExecute prepares for the
// modal run. Loading, cloning, running and setting the file name first go through FileNameBuffer,
// which asserts that the record has its name buffer. ReadFileFields and WriteFileFields must keep
// the same field order and widths. Filters leave the record as text through FilterFormat and enter
// it again through SetFilter.
enum { kVersion4 = 4 };

}  // namespace

FileDialog::FileDialog(IUnknown* outer) : iCommonDialog(outer), data_(kFdInitialFlags) {}

// The caller decides with withFileMustExist whether its class publishes FileMustExist; the other
// members are declared either way. ExtensionDifferent has no setter, so Basic code can read it but
// not assign it.
void FileDialog::DeclareFileFields(SignatureRep& sig, bool withFileMustExist) {
  PO_Property(sig, "DefaultExtension", kTypeString, &FileDialog::pdSetDefaultExtension,
              &FileDialog::pdGetDefaultExtension);
  PO_EnumProperty(sig, "ExtensionDifferent", "Boolean", nullptr, &FileDialog::pdGetExtensionDifferent);
  if (withFileMustExist)
    PO_EnumProperty(sig, "FileMustExist", "Boolean", &FileDialog::pdSetFileMustExist,
                    &FileDialog::pdGetFileMustExist);
  PO_Property(sig, "FileName", kTypeString, &FileDialog::pdSetFileName, &FileDialog::pdGetFileName);
  PO_Property(sig, "Filter", kTypeString, &FileDialog::pdSetFilter, &FileDialog::pdGetFilter);
  PO_Property(sig, "FilterIndex", kTypeShort, &FileDialog::pdSetFilterIndex, &FileDialog::pdGetFilterIndex);
  PO_Property(sig, "InitialDir", kTypeString, &FileDialog::pdSetInitialDir, &FileDialog::pdGetInitialDir);
  PO_EnumProperty(sig, "NoNetworkButton", "Boolean", &FileDialog::pdSetNoNetworkButton,
                  &FileDialog::pdGetNoNetworkButton);
  PO_EnumProperty(sig, "NoChangeDir", "Boolean", &FileDialog::pdSetNoChangeDir,
                  &FileDialog::pdGetNoChangeDir);
  PO_EnumProperty(sig, "PathMustExist", "Boolean", &FileDialog::pdSetPathMustExist,
                  &FileDialog::pdGetPathMustExist);
  PO_Method(sig, "Function Execute() As Integer", &FileDialog::imExecute);
}

// Everything is read before anything is replaced: a damaged block leaves the object as
// it was.
void FileDialog::ReadFileFields(OCLStream& s) {
  ULONG flags = 0;
  USHORT index = 0;
  CdlgStreamText name, filter, dir, ext, title;
  s.read(&flags);
  s.read(&name.text);
  s.read(&filter.text);
  s.read(&index);
  s.read(&dir.text);
  s.read(&ext.text);
  s.read(&title.text);
  data_.Flags = flags;
  FileNameBuffer();
  data_.SetFileName(name.text);
  data_.SetFilter(filter.text);
  // The index travels as 16 unsigned bits and gets its sign back here: -1 is written as 65535, and
  // the cast to short makes it -1 again.
  data_.FilterIndex = (short)index;
  data_.SetInitialDir(dir.text);
  data_.SetDefExt(ext.text);
  SetTitle(title.text);
}

void FileDialog::WriteFileFields(OCLStream& s) {
  s.write((ULONG)data_.Flags);
  s.write(FileNameBuffer());
  // The text is kept in a local because c_str must stay valid until the write returns. A record
  // without a filter is written as a null string instead.
  std::string filter = data_.FilterFormat(TOpenSaveDialog::ffText);
  s.write(data_.Filter ? filter.c_str() : nullptr);
  s.write((USHORT)(short)data_.FilterIndex);
  s.write(data_.InitialDir);
  s.write(data_.DefExt);
  s.write(Title());
}

void FileDialog::clone(const IInterObj& source) {
  iCommonDialog::clone(source);
  // The match is on the exact class, not on FileDialog, so a source of any other class leaves the
  // fields below as they are.
  if (typeid(source) != typeid(*this)) return;
  const FileDialog& from = static_cast<const FileDialog&>(source);
  FileNameBuffer();
  if (!from.data_.FileName) utilsAssert("source->data.FileName", __FILE__, __LINE__);
  data_.SetFileName(from.data_.FileName);
  std::string filter = from.data_.FilterFormat(TOpenSaveDialog::ffText);
  data_.Flags = from.data_.Flags;
  data_.SetFilter(filter.c_str());
  data_.FilterIndex = from.data_.FilterIndex;
  data_.SetInitialDir(from.data_.InitialDir);
  data_.SetDefExt(from.data_.DefExt);
}

char* FileDialog::FileNameBuffer() const {
  if (!data_.FileName) utilsAssert("data.FileName", __FILE__, __LINE__);
  return data_.FileName;
}

// Serves the flags that stand alone. The two must-exist flags depend on each other, so their
// setters change the word themselves.
void FileDialog::SetFlag(uint32_t bit, bool on) { CdlgSetFlag(data_.Flags, bit, on); }

ValStringRep* FileDialog::pdGetDefaultExtension() { return new ValStringRep(data_.DefExt); }

void FileDialog::pdSetDefaultExtension(const char* ext) {
  data_.SetDefExt(ext);
  changed();
}

// BasicBool takes a bool, so a set bit becomes exactly -1 whatever its place in the word.
long FileDialog::pdGetExtensionDifferent() { return BasicBool(data_.Flags & kFdExtensionDifferent); }

long FileDialog::pdGetFileMustExist() { return BasicBool(data_.Flags & kFdFileMustExist); }

void FileDialog::pdSetFileMustExist(long on) {
  // A file that must exist needs a folder that exists, so turning this on turns PathMustExist on
  // too. Turning it off leaves PathMustExist as it is.
  if (on)
    data_.Flags |= kFdFileMustExist | kFdPathMustExist;
  else
    data_.Flags &= ~uint32_t(kFdFileMustExist);
  changed();
}

ValStringRep* FileDialog::pdGetFileName() { return new ValStringRep(FileNameBuffer()); }

void FileDialog::pdSetFileName(const char* name) {
  FileNameBuffer();
  data_.SetFileName(name);
  changed();
}

ValStringRep* FileDialog::pdGetFilter() {
  return new ValStringRep(data_.FilterFormat(TOpenSaveDialog::ffText));
}

void FileDialog::pdSetFilter(const char* filter) {
  data_.SetFilter(filter);
  changed();
}

short FileDialog::pdGetFilterIndex() { return (short)data_.FilterIndex; }

void FileDialog::pdSetFilterIndex(short index) { data_.FilterIndex = index; }

ValStringRep* FileDialog::pdGetInitialDir() { return new ValStringRep(data_.InitialDir); }

void FileDialog::pdSetInitialDir(const char* dir) {
  data_.SetInitialDir(dir);
  changed();
}

long FileDialog::pdGetNoNetworkButton() { return BasicBool(data_.Flags & kFdNoNetworkButton); }

void FileDialog::pdSetNoNetworkButton(long on) {
  SetFlag(kFdNoNetworkButton, on != 0);
  changed();
}

long FileDialog::pdGetNoChangeDir() { return BasicBool(data_.Flags & kFdNoChangeDir); }

void FileDialog::pdSetNoChangeDir(long on) {
  SetFlag(kFdNoChangeDir, on != 0);
  changed();
}

long FileDialog::pdGetPathMustExist() { return BasicBool(data_.Flags & kFdPathMustExist); }

void FileDialog::pdSetPathMustExist(long on) {
  // The other half of the rule in pdSetFileMustExist: with both flags on, setting PathMustExist to
  // False clears both, because a file cannot be required in a folder that is not.
  if (on)
    data_.Flags |= kFdPathMustExist;
  else
    data_.Flags &= ~uint32_t(kFdPathMustExist | kFdFileMustExist);
  changed();
}

// The explorer style and long names on every version that has them. The object is
// changed whatever the result (the dialog may have written its flags back).
short FileDialog::imExecute() {
  FileNameBuffer();
  // The low byte of the low word is the system's major version: 3 clears both flags, 4 or more
  // sets them. This is done on each Execute, so it overrides what a loaded block or a clone
  // brought in.
  if (LOBYTE(LOWORD(GetVersion())) < kVersion4)
    data_.Flags &= ~uint32_t(kFdExplorer | kFdLongNames);
  else
    data_.Flags |= kFdExplorer | kFdLongNames;
  short result;
  try {
    result = RunModal();
  } catch (...) {
    // The flags were altered above, so the object has to be marked changed even when the run
    // throws; the exception then goes on to the caller.
    changed();
    throw;
  }
  changed();
  return result;
}
