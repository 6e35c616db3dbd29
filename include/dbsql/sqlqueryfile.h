// Query files ("*.jxf"): a line-oriented text file with a header line ("J+X <version>
// for <source>"), the SQL statement ended by ";", and the sections "[PAGE_LAYOUT]",
// "[PARAMETERS]" (a clear line and one item line per parameter), "[DEFINITION]" and
// "[USER COMMANDS]". Only the statement, the source and the parameters are this layer's;
// the other sections belong to other tools and are carried over unchanged when a file is
// saved again. Lines end with CR LF; section headers count only after a blank line.
//
// The parameter block: per parameter a type byte (not 0) and four zero-terminated texts
// (name, prompt, default, format); a 0 byte after the last.
//
// Paths without an extension get "JXF". Every JxStatus is 0, or 1 with the message in
// the calling thread's error list.
#pragma once

#include "dbsql/jxsql04_api.h"
#include "dbutil/jxtypes.h"

extern "C" {

// Reads the statement (its ";" removed), the source name, the parameter block with its
// entry count and the header length (the bytes in front of the page-layout section). The
// outputs start empty; on failure the statement stays null while a source and block
// already made are handed out all the same (the caller frees them with ramFree). 4500
// for a header without "J+X" or "FOR"; a malformed parameter line ends the parameters.
JXSQL04_API JxStatus sqlReadQueryFile(const char* path, char** statement, char** source, char** parameters,
                                      uint16_t* count, uint32_t* headerLength);

// Writes newPath: header, statement, the page-layout section, the parameters, then the
// definition and user-command sections. With oldPath (which may name the same file) the
// page-layout section from *headerLength on and everything from the old file's
// "[DEFINITION]" on are copied from it; without, those sections are written empty. The
// new file is written whole to a temporary file beside the target, which then replaces
// the target in one step: on failure the target stays as it was. *headerLength becomes
// the new file's header length on success. A parameter text holding "'," or a line end,
// or a type above 207, cannot be held by the layout: refused (2122, 2123) before anything
// is written.
JXSQL04_API JxStatus sqlWriteQueryFile(const char* statement, const char* oldPath, uint32_t* headerLength,
                                       const char* newPath, const char* source, const char* parameters);

// Test seam of the writer's file steps (each write of its output, then the replace of
// the target): step n (from 1) of the next saves fails as a failing disk would; 0 turns
// the fault off. sqlQueryFileSteps answers the steps the last save took.
JXSQL04_API void sqlSetQueryFileFault(uint32_t step);
JXSQL04_API uint32_t sqlQueryFileSteps();

}  // extern "C"
