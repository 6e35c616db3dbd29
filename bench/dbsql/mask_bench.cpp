// The formatter's speed against snprintf in one process: a million doubles through
// '#,##0.00' (snprintf "%.2f" with the digits grouped by hand, so that both give the same
// text), a million amounts in cents through the general form 'G' (what a fetched number
// read as text without a mask gets; snprintf "%.10g", the same text for these values)
// and a million date/time values through 'YYYY-MM-DD HH:MM:SS' (snprintf of the fields).
// Each side runs several passes and keeps its best; the ratio is bcvtochr's time over
// snprintf's.
//
//   mask_bench [values] [passes]
#include "bench_table.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvmask.h"
#include "dbutil/jxerror.h"
#include "dbutil/jxpertask.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

namespace {

// "%.2f" with thousands commas, as '#,##0.00' writes it.
int groupedFixed(char* out, size_t size, double v) {
  char plain[64];
  int n = snprintf(plain, sizeof plain, "%.2f", v);
  const char* digits = plain[0] == '-' ? plain + 1 : plain;
  int whole = static_cast<int>(strchr(digits, '.') - digits);
  size_t o = 0;
  if (plain[0] == '-') out[o++] = '-';
  for (int i = 0; i < whole; ++i) {
    if (i && (whole - i) % 3 == 0) out[o++] = ',';
    out[o++] = digits[i];
  }
  for (const char* p = digits + whole; *p && o + 1 < size; ++p) out[o++] = *p;
  out[o] = 0;
  (void)n;
  return static_cast<int>(o);
}

template <class F>
double best(int passes, F run) {
  double b = 1e30;
  for (int p = 0; p < passes; ++p) {
    double t0 = bench::seconds();
    run();
    double t = bench::seconds() - t0;
    if (t < b) b = t;
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 1000000;
  int passes = argc > 2 ? atoi(argv[2]) : 3;
  mdsPerThreadInit();
  JxErrorList errors(nullptr, 1);
  JxErrorKeeper::setErrorList(&errors);
  bcvinit();

  std::mt19937 rng(12);
  std::uniform_real_distribution<double> mag(-1e7, 1e7);
  std::vector<double> doubles(count);
  for (double& d : doubles) d = mag(rng);
  std::vector<double> amounts(count);
  for (double& a : amounts) a = static_cast<double>(static_cast<int64_t>(rng() % 2000000000u) - 1000000000) / 100;
  std::vector<std::vector<char>> dates(count, std::vector<char>(27));
  for (auto& d : dates)
    snprintf(d.data(), 27, "%04d-%02d-%02d %02d:%02d:%02d.000000", 1900 + static_cast<int>(rng() % 200),
             1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24),
             static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));

  mask_info number, general, date;
  if (bcvmskcp(&number, "#,##0.00", BCV_DOUBLE, 8) || bcvmskcp(&general, "G", BCV_DOUBLE, 8) ||
      bcvmskcp(&date, "YYYY-MM-DD HH:MM:SS", BCV_DATETIME, 26)) {
    fprintf(stderr, "mask_bench: a mask did not compile\n");
    return 1;
  }
  // Both sides give the same texts, but for the rare value whose sixteenth significant
  // digit decides the rounding (the formatter rounds its decimal digits half up, printf
  // the binary value): those are counted, anything else stops the bench.
  int differing = 0;
  for (int i = 0; i < 1000 && i < count; ++i) {
    char a[256], b[256];
    int32_t n = 0;
    bcvtochr(a, sizeof a, &n, &doubles[i], 8, &number);
    groupedFixed(b, sizeof b, doubles[i]);
    if (strcmp(a, b) == 0) continue;
    if (strlen(a) != strlen(b) || strncmp(a, b, strlen(a) - 1) != 0) {
      fprintf(stderr, "mask_bench: %.17g gives '%s' and '%s'\n", doubles[i], a, b);
      return 1;
    }
    ++differing;
  }
  if (differing) printf("(%d of 1000 texts differ in the last digit by rounding)\n", differing);

  volatile size_t sink = 0;
  char out[256];
  // The formatter's best time over all the doubles of `values` through `mask`.
  auto ours = [&](const std::vector<double>& values, const mask_info& mask) {
    return best(passes, [&] {
      for (int i = 0; i < count; ++i) {
        int32_t n = 0;
        bcvtochr(out, sizeof out, &n, &values[i], 8, &mask);
        sink = sink + static_cast<size_t>(n);
      }
    });
  };
  double numbersOurs = ours(doubles, number);
  double numbersPlain = best(passes, [&] {
    for (int i = 0; i < count; ++i)
      sink = sink + static_cast<size_t>(groupedFixed(out, sizeof out, doubles[i]));
  });
  double amountsOurs = ours(amounts, general);
  double amountsPlain = best(passes, [&] {
    for (int i = 0; i < count; ++i) sink = sink + static_cast<size_t>(snprintf(out, sizeof out, "%.10g", amounts[i]));
  });
  double datesOurs = best(passes, [&] {
    for (int i = 0; i < count; ++i) {
      int32_t n = 0;
      bcvtochr(out, sizeof out, &n, dates[i].data(), 26, &date);
      sink = sink + static_cast<size_t>(n);
    }
  });
  double datesPlain = best(passes, [&] {
    for (int i = 0; i < count; ++i) {
      const char* t = dates[i].data();
      sink = sink + static_cast<size_t>(snprintf(out, sizeof out, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", t, t + 5,
                                                 t + 8, t + 11, t + 14, t + 17));
    }
  });
  printf("%-34s %10s %10s %7s\n", "values", "bcvtochr", "snprintf", "ratio");
  printf("%-34s %9.3fs %9.3fs %7.2f\n", "doubles by '#,##0.00'", numbersOurs, numbersPlain,
         numbersOurs / numbersPlain);
  printf("%-34s %9.3fs %9.3fs %7.2f\n", "amounts by 'G'", amountsOurs, amountsPlain, amountsOurs / amountsPlain);
  printf("%-34s %9.3fs %9.3fs %7.2f\n", "dates by 'YYYY-MM-DD HH:MM:SS'", datesOurs, datesPlain,
         datesOurs / datesPlain);
  JxErrorKeeper::giveUpErrorList();
  return 0;
}
