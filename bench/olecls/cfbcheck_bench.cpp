// What checking a compound file's structure costs before it is opened: files of 1 MB,
// 10 MB and 100 MB (a hundred streams of equal size and as many small ones), the check
// timed against opening the file and every stream with the platform's storage code. Run
// by hand:
//   source scripts/wine-env.sh; "$OV_WINE" build-$OV_ARCH/bin/cfbcheck_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "olecls/cfbcheck.h"
#include "olecls/ocl.h"
#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"

namespace {

const DWORD kMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const int kRounds = 5;

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

void Make(const std::string& path, size_t bytes) {
  OCLStorage stg(path.c_str(), 1, kMode);
  const std::string big(bytes / 100, 'b'), small(200, 's');
  for (int i = 0; i < 100; ++i) {
    OCLStream s(stg.storage(), ("O" + std::to_string(i)).c_str(), 1, kMode);
    s.write(big.data(), ULONG(big.size()));
    OCLStream t(stg.storage(), ("S" + std::to_string(i)).c_str(), 1, kMode);
    t.write(small.data(), ULONG(small.size()));
  }
  stg->Commit(STGC_DEFAULT);
}

// Opens the file and each of its streams as the loader does.
void OpenAll(const std::string& path) {
  OCLStorage stg(path.c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  for (int i = 0; i < 100; ++i) {
    OCLStream s(stg.storage(), ("O" + std::to_string(i)).c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
    OCLStream t(stg.storage(), ("S" + std::to_string(i)).c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  }
}

}  // namespace

int main() {
  OCL ocl;
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::printf("%-8s %12s %12s %8s\n", "size", "check_ms", "open_ms", "ratio");
  for (size_t mb : {1, 10, 100}) {
    std::string path = std::string(folder) + "cfbcheck_bench.stg";
    Make(path, mb << 20);
    double check = 1e9, open = 1e9;
    for (int r = 0; r < kRounds; ++r) {
      double t0 = Now();
      CfbReport report = CfbCheckFile(path.c_str());
      double t1 = Now();
      OpenAll(path);
      double t2 = Now();
      if (!report.ok()) {
        std::printf("%zu MB: refused: %s\n", mb, report.what.c_str());
        return 1;
      }
      check = std::min(check, t1 - t0);
      open = std::min(open, t2 - t1);
    }
    std::printf("%-8s %12.2f %12.2f %8.2f\n", (std::to_string(mb) + " MB").c_str(), check * 1e3, open * 1e3,
                check / open);
    DeleteFileA(path.c_str());
  }
  return 0;
}
