// Filling the property sheet with the 1,000 properties of one object, and filling it
// again (reopening), as wall time per fill. By hand, on the session's display.
#include <windows.h>

#include <cstdio>
#include <string>

#include "developer/propertylist.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "testkit/storekit.h"
#include "winlib/window.h"

namespace {

const int kProperties = 1000;
const int kRounds = 5;

double Millis(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  ::QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
}

}  // namespace

int main() {
  storekit::StartStore<StoreApplication>();
  Faultp<InterObjRep> big(new InterObjRep(nullptr, "BenchBig", 254));
  // Names in descending order: every row is placed before all the others.
  for (int i = kProperties; i > 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d", i);
    big->addField(InterDataField::make(name, 2), nullptr);
  }
  TWindow host(nullptr, "property sheet bench");
  host.Attr.Style = WS_POPUP | WS_VISIBLE;
  host.Attr.W = 400;
  host.Attr.H = 300;
  auto* sheet = new TPropertyList(&host, 1, nullptr);
  sheet->Attr.W = 400;
  sheet->Attr.H = 300;
  host.Create();
  LARGE_INTEGER t0, t1;
  ::QueryPerformanceCounter(&t0);
  sheet->SetObject(big.get(), true);
  ::UpdateWindow(host);
  ::QueryPerformanceCounter(&t1);
  std::printf("first fill of %d properties: %.1f ms (%d rows)\n", kProperties, Millis(t0, t1),
              sheet->GetCount());
  ::QueryPerformanceCounter(&t0);
  for (int r = 0; r < kRounds; ++r) {
    sheet->SetObject(big.get(), true);
    ::UpdateWindow(host);
  }
  ::QueryPerformanceCounter(&t1);
  std::printf("reopening: %.1f ms per fill over %d rounds\n", Millis(t0, t1) / kRounds, kRounds);
  host.Destroy();
  return 0;
}
