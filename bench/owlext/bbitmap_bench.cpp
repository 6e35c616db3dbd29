// TBBitmap's scan-line reader against a plain read of the same bytes. By hand:
//   source scripts/wine-env.sh; "$OV_WINE" build-$OV_ARCH/bin/bbitmap_bench.exe [SIZE]
// Writes a SIZE x SIZE (1024 by default) 24-bit file whose pixels have red and blue
// swapped against the DIB's order, then reads it into a 24-bit image through
// readRGBScanlines (the converting path) and the same bytes with one ReadFile, each best
// of five rounds, and prints both times and their ratio.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "owlext/bbitmap.h"

namespace {

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

HANDLE Open(const char* path) {
  return ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  long size = argc > 1 ? std::atol(argv[1]) : 1024;
  if (size <= 0 || size > 8192) size = 1024;
  char dir[MAX_PATH], path[MAX_PATH];
  ::GetTempPathA(sizeof dir, dir);
  std::snprintf(path, sizeof path, "%sbbitmap_bench.raw", dir);
  long row = (size * 3 + 3) / 4 * 4;
  std::vector<unsigned char> bytes(size_t(row) * size_t(size));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 31 + 7);
  HANDLE w = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  ::WriteFile(w, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  ::CloseHandle(w);

  LARGE_INTEGER f, a, b;
  ::QueryPerformanceFrequency(&f);
  double ours = 1e9, plain = 1e9;
  TBBitmap bitmap;
  bitmap.initImage(size, size, 24, kBmpModeNone, 0, BI_RGB, 0);
  std::vector<unsigned char> into(bytes.size());
  for (int round = 0; round < 5; ++round) {
    HANDLE h = Open(path);
    ::QueryPerformanceCounter(&a);
    bool ok = bitmap.readRGBScanlines(h, 1, size, 3, 0xFF0000, 0xFF00, 0xFF, 4, 0);
    ::QueryPerformanceCounter(&b);
    ::CloseHandle(h);
    if (!ok) {
      std::printf("readRGBScanlines failed\n");
      return 1;
    }
    if (Seconds(a, b, f) < ours) ours = Seconds(a, b, f);
    h = Open(path);
    ::QueryPerformanceCounter(&a);
    DWORD got = 0;
    ::ReadFile(h, into.data(), DWORD(into.size()), &got, nullptr);
    ::QueryPerformanceCounter(&b);
    ::CloseHandle(h);
    if (Seconds(a, b, f) < plain) plain = Seconds(a, b, f);
  }
  ::DeleteFileA(path);
  std::printf("%ld x %ld 24-bit, red and blue swapped\n", size, size);
  std::printf("readRGBScanlines %.2f ms, ReadFile %.2f ms, ratio %.2f\n", ours * 1e3, plain * 1e3,
              ours / plain);
  return 0;
}
