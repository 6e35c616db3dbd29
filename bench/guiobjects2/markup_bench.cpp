// FindObject on a markup layer listing OBJECTS lines (default 1,000): once over built-in
// GdiLines, once over lines of a Basic class whose Distance member answers the hit
// test. Prints the calls per second of each and their ratio.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "guiobjects2/igdiline.h"
#include "guiobjects2/iwmarkuplayer.h"
#include "parser/ovparse.h"
#include "store/idstring.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "winlib/applicat.h"

namespace {

// Measures hit tests that find nothing. FindRate fills a layer with objects of a given class, asks
// for the object at (0, 0) for at least a second, then clears and destroys the layer. main calls
// it twice with the same count, changing only the class: first the built-in line, then BenchLine,
// which is read from a text file written to the temporary folder. That file has to be read before
// ObjectStore::find can look the class up by name.
class BenchApp : public StoreApplication {
 public:
  int ReportStoreError(StoreException& e) override {
    std::printf("store error: %s\n", e.what());
    return 1;
  }
};

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

// Calls of FindObject per second on a layer listing count objects of class cls, none of
// them under the point asked.
double FindRate(unsigned char module, InterObjRep* cls, int count) {
  OpenModuleResource open(module);
  PrimInterObj layer(IWMarkupLayer::PO_GetObject(), module, 1);
  IWMarkupLayer* l = IWMarkupLayer::Native(layer.get());
  if (!l) return 0;
  for (int i = 0; i < count; ++i) {
    PrimInterObj o(cls, ObjectStore::kTempModule, 1);
    if (IGdiLine* line = IGdiLine::Native(o.get())) {
      // The lines stand upright from x = 1000 rightwards, between y = 1000 and 1100, far from the
      // point asked. With 1,000 objects the last one is at x = 1999.
      line->Start = TPoint(1000 + i, 1000);
      line->End = TPoint(1000 + i, 1100);
    }
    InterObj ref(o.get());
    l->imAddObject(&ref);
  }
  int calls = 0;
  const double start = Now();
  double took = 0;
  // The clock is read after each call, and the loop ends only when took has reached 1.0, so the
  // division below cannot be by zero. For example, 300 calls in 1.2 s give 250 per second.
  do {
    if (l->imFindObject(0, 0)) std::printf("unexpected hit\n");
    ++calls;
    took = Now() - start;
  } while (took < 1.0);
  l->imClear();
  layer->Destroy();
  return calls / took;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  CoInitialize(nullptr);
  IdString::Initialize();
  new BenchApp;
  StoreApplication::HandleExceptions(1);
  ObjectStore::Initialize();
  ObjectStore::PublishObjectDLL("oviui1");
  ObjectStore::PublishObjectDLL("oviui2");
  static TApplication app("markup_bench");

  unsigned char module = ObjectStore::CreateModule("markup_bench");
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "markup_bench.obo";
  // The stream is a temporary, destroyed at the end of this statement; that flushes and closes the
  // file before the parser opens it. A named stream would need an explicit close.
  std::ofstream(path, std::ios::binary)
      << "Type BenchLine From GdiLine\n"
         "  Function Distance(surface As Object, ByVal x As Single, ByVal y As Single) As Long\n"
         "    Distance = 1000\n  End Function\nEnd Type\n";
  {
    // The enclosing block ends this hold on the module before FindRate opens the same module for
    // itself.
    OpenModuleResource open(module);
    InterObj none;
    if (!ParserReadTextObjectFile(path.c_str(), none, 1)) {
      std::printf("the Basic class could not be read\n");
      return 1;
    }
  }
  DeleteFileA(path.c_str());

  const double builtIn = FindRate(module, IGdiLine::PO_GetObject(), count);
  const double basic = FindRate(module, ObjectStore::find("BenchLine"), count);
  std::printf("FindObject over %d objects\n", count);
  std::printf("  built-in GdiLine   %10.1f calls/s\n", builtIn);
  std::printf("  Basic Distance     %10.1f calls/s\n", basic);
  // FindRate answers 0 when the layer has no native object, so the ratio is then printed as 0.0
  // instead of dividing by zero.
  std::printf("  ratio              %10.1f\n", basic > 0 ? builtIn / basic : 0.0);
  ObjectStore::UnloadModule(module, 1);
  return 0;
}
