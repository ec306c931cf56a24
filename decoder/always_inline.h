// A function the hot loops must have inlined whatever the compiler's own
// measure of its size says.
#pragma once

#if defined(__GNUC__)
#define GBTROX_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define GBTROX_ALWAYS_INLINE
#endif
