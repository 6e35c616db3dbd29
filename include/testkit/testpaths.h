#pragma once
// Folders a test program reads or writes (golden files, samples, an output folder) as
// the build tree named them. They are not compiled in: a path in a compile definition
// would make every clone at another path compile the test anew, past the compiler
// cache. The build writes them to "ov_test_paths.txt" beside the programs, and
// cmake/OrvanelBuild.cmake turns a test's definition NAME="<path>" into
// NAME=OvTestPath("NAME"), with this header included first.

// The value of NAME for this build tree; a program whose name is missing stops at once
// with a line naming it.
const char* OvTestPath(const char* name);
