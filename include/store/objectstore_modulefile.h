// Module files on disk (store/objectstore_modulefile.cpp): what tests reach of the save.
// The saving and loading themselves are ObjectStore's (store/objectstore.h).
#pragma once

#include <windows.h>

#include "store/ovstore_api.h"

// Test seam: while error is non-zero, every write of a module's bytes into the new file
// beside its target fails with that error after the free-space check has passed (as when
// another program fills the disk in between); 0 writes again.
OVSTORE_API void StoreFailModuleWrites(DWORD error);
