// IOSText: the stream block (BinaryFile's block, then the hidden DelimitedAscii's) and
// cloning.
#include <string>

#include "database/idelimdb.h"
#include "database/ostext.h"
#include "database/textsrc.h"
#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

void IOSText::PO_Save(IStream* stream, int clearDirty) {
  if (clearDirty) dirty_ = 0;
  {
    OCLStream s(stream);
    s.write((UCHAR)kRevision);
  }
  iFile::PO_Save(stream, 0);
  iDelimitedDBase* d = database();
  if (!d) throw StoreException("The Text has no DelimitedAscii to save.");
  d->PO_Save(stream, 1);
}

void IOSText::PO_Load(IStream* stream) {
  UCHAR revision = 0;
  iDelimitedDBase* d = database();
  try {
    {
      OCLStream s(stream);
      s.read(&revision);
    }
    if (revision > kRevision || !d) throw ObjectLoadFailed(PO_Row().name);
    iFile::PO_Load(stream);
    d->PO_Load(stream);  // compiles its expressions and opens its file
  } catch (const OCLStreamException&) {
    throw ObjectLoadFailed(PO_Row().name);
  } catch (const StoreException&) {  // the blocks inside fail as the Text
    throw ObjectLoadFailed(PO_Row().name);
  }
  // An empty Connect keeps the name that BinaryFile's block gave.
  if (!d->fileName().empty()) iFile::pdSetFileName(d->fileName().c_str());
  resetToWholeText();
  if (revision == 0) changed();
}

void IOSText::clone(const IInterObj& source) {
  iFile::clone(source);
  const IOSText* other = dynamic_cast<const IOSText*>(&source);
  if (!other || other == this) return;
  iDelimitedDBase* mine = database();
  iDelimitedDBase* theirs = other->database();
  if (mine && theirs && mine != theirs) {
    mine->clone(*theirs);  // delimiters and their expressions
    mine->pdSetConnect(theirs->fileName().c_str());
  }
  // A range of its own over its own text.
  if (source_.is()) resetToWholeText();
}
