// The text record source over a delimited file against std::getline on the same file:
// opening a 50 MB file and reading its first 10 rows (the source reads only the chunks
// it needs), and MoveNext over 100,000 rows with each row's text taken. Prints the
// times, the row texts' total length (which must agree) and the ratios.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "database/idelimdb.h"
#include "database/textsrc.h"
#include "store/valstring.h"
#include "testkit/storekit.h"

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

std::string WriteRows(const std::string& path, size_t bytes, long* rows) {
  std::string file;
  file.reserve(bytes + 64);
  char line[96];
  long n = 0;
  for (; file.size() < bytes; ++n) {
    std::snprintf(line, sizeof line, "%07ld;Name %ld;City %ld;abcdefghijklmnopqrstuvwxyz\r\n", n, n % 977,
                  n % 89);
    file += line;
  }
  std::ofstream(path, std::ios::binary).write(file.data(), (std::streamsize)file.size());
  *rows = n;
  return path;
}

iDelimitedDBase* Database(const std::string& path) {
  static unsigned char module = [] {
    storekit::StartStore<StoreApplication>();
    ObjectStore::PublishObjectDLL("ovdb");
    return ObjectStore::CreateModule("textsource_bench");
  }();
  static int n = 0;
  std::string name = "Bench" + std::to_string(++n);
  iDelimitedDBase* db = iDelimitedDBase::Native(
      storekit::KeptObject(module, ObjectStore::find("DelimitedAscii"), name.c_str()));
  db->pdSetFirstLineAsFieldNames(0);
  db->pdSetConnect(path.c_str());
  return db;
}

// Opens a source and takes count rows with MoveNext; answers their total length.
size_t SourceRows(const std::string& path, long count) {
  Faultp<RecordSourceRep> source(Database(path)->recordSource());
  size_t total = 0;
  for (long i = 0; i < count; ++i) {
    source->imMoveNext();
    TextDataIndex row(source->views(), tdParagraphs, (int32_t)source->pdGetCurrentRecordNumber(), 1,
                      source->rootView());
    ValString value(source->pdGetValue(row));
    total += value.length();
  }
  return total;
}

size_t LineRows(const std::string& path, long count) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  size_t total = 0;
  for (long i = 0; i < count && std::getline(in, line); ++i) total += line.size() - 1;  // without CR
  return total;
}

void Compare(const char* what, const std::string& path, long count, int repeats) {
  double t0 = Now();
  size_t a = 0, b = 0;
  for (int i = 0; i < repeats; ++i) a = SourceRows(path, count);
  double t1 = Now();
  for (int i = 0; i < repeats; ++i) b = LineRows(path, count);
  double t2 = Now();
  double source = (t1 - t0) / repeats, lines = (t2 - t1) / repeats;
  std::printf("%-34s source %9.3f ms  getline %9.3f ms  ratio %6.2f  (bytes %zu / %zu)\n", what, source * 1e3,
              lines * 1e3, lines > 0 ? source / lines : 0.0, a, b);
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  long rows = 0;
  std::string big = WriteRows(std::string(temp) + "ov_textsource_50mb.csv", 50u << 20, &rows);
  std::printf("50 MB file: %ld rows\n", rows);
  long before = TextSource::ChunksRead();
  Compare("open 50 MB, read 10 rows", big, 10, 20);
  std::printf("chunks read for 20 opens: %ld\n", TextSource::ChunksRead() - before);
  Compare("MoveNext over 100,000 rows", big, 100000, 3);
  DeleteFileA(big.c_str());
  return 0;
}
