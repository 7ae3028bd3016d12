#pragma once

// VORKEL_SANITIZADO: this program, and the modules built beside it, carry a sanitizer's instrumentation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORKEL_SANITIZADO 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORKEL_SANITIZADO 1
#endif
#endif
