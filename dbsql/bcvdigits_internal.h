// Numbers to decimal digits without printf: the value conversions and the formatter
// turn fetched numbers and dates into text once per value, and printf's general machine
// (locale, flags, its own big-number arithmetic) was most of their cost. The digits
// are those printf gives, byte for byte.
#pragma once

#include <stdint.h>

namespace bcvfmt {

// The most significant digits bcvScientific makes.
const int kMaxSignificant = 17;

// |x| as printf's "%.*e" with `significant` - 1 fraction digits writes it: the
// `significant` digits of the mantissa into digits (no terminator) and the decimal
// exponent of the first digit into *exponent. Rounded to nearest, ties to even, from
// the exact binary value; x finite, significant 1 to kMaxSignificant. Zero is all
// zeros with the exponent 0.
void bcvScientific(double x, int significant, char* digits, int* exponent);

// bcvScientific's exact road alone: false, writing nothing, for a value it cannot take
// (zero, subnormals, magnitudes far from 1, builds without 128-bit integers).
bool bcvScientificExact(double x, int significant, char* digits, int* exponent);

// The same digits as one integer (below 10^significant): false, writing nothing, where
// bcvScientificExact is false.
bool bcvScientificScaled(double x, int significant, uint64_t* scaled, int* exponent);

// The decimal digits of u, no terminator; answers their count (1 to 20).
int bcvUnsignedDigits(unsigned long long u, char* out);

// u in exactly `width` digits, zeros before (u below 10^width); no terminator.
void bcvFixedDigits(unsigned u, int width, char* out);

}  // namespace bcvfmt
