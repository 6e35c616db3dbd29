// Floating-point code whose exactness rests on each operation rounding once to a double.
// The x87 unit of a 32-bit build rounds to its own wider precision first (twice in all), so
// such functions are compiled for the SSE unit there; 64-bit builds use it anyway.
#ifndef STORE_SSEMATH_H
#define STORE_SSEMATH_H

#if defined(__i386__)
#define OV_SSE_MATH __attribute__((target("sse2,fpmath=sse")))
#else
#define OV_SSE_MATH
#endif

// Such a function that its callers should have inline where they can: always on 64-bit
// builds (the compiler would leave a big one out of a big caller); the x87 code of a
// 32-bit build cannot take SSE code inline, and calls it.
#if defined(__i386__)
#define OV_SSE_INLINE OV_SSE_MATH inline
#else
#define OV_SSE_INLINE __attribute__((always_inline)) inline
#endif

#endif
