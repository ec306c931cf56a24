// A function the hot loops must have inlined whatever the compiler's own
// measure of its size says.
#pragma once

#if defined(__GNUC__)
#define GBTROX_ALWAYS_INLINE [[gnu::always_inline]]
// The same for a lambda, after its parameters, where the standard form
// would belong to its type and be ignored.
#define GBTROX_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define GBTROX_ALWAYS_INLINE
#define GBTROX_ALWAYS_INLINE_LAMBDA
#endif
