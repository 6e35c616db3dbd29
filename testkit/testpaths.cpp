// Reads the build tree's test folders from "ov_test_paths.txt" beside the program
// (one NAME=value a line, written when the tree is configured).
#include "testkit/testpaths.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

// Looks up test folders by name in a table that is read once, on the first request, and kept for
// the life of the process. A name that is absent, or a file that cannot be read, ends the program
// with exit code 3.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

const std::map<std::string, std::string>& Paths(std::string& file) {
  // Must be initialised before the map, whose initialiser reads it.
  static std::string read_from = ProgramFolder() + "\\ov_test_paths.txt";
  static const std::map<std::string, std::string> paths = [] {
    std::map<std::string, std::string> m;
    std::ifstream in(read_from);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Splits at the first '=', so a value may contain more of them; a repeated name keeps its
      // last value.
      size_t eq = line.find('=');
      if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
  }();
  file = read_from;
  return paths;
}

}  // namespace

const char* OvTestPath(const char* name) {
  std::string file;
  const auto& paths = Paths(file);
  auto it = paths.find(name);
  if (it == paths.end()) {
    std::fprintf(stderr, "test path %s: not in %s (configure the build tree again)\n", name,
                 file.c_str());
    std::fflush(stderr);
    std::exit(3);
  }
  // The pointer stays valid because the map is static and never changed.
  return it->second.c_str();
}
