#pragma once
// The dlopen flag for a large library loaded on its own (the renderer's, FFmpeg's): its
// references bind among its own dependencies first (RTLD_DEEPBIND), instead of searching every
// library of the executable before reaching them. Sanitizer runtimes replace the allocator for
// the whole process and refuse such loads; there the flag is 0 and libraries load the usual way.
#include <dlfcn.h>

namespace engine {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVEL_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define KORVEL_LOAD_SANITIZED 1
#endif
#endif

#ifdef KORVEL_LOAD_SANITIZED
inline constexpr int kOwnSymbolsFirst = 0;
#else
inline constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif
#undef KORVEL_LOAD_SANITIZED

}  // namespace engine
