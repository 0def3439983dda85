// Whether this test program is built with a sanitizer whose shadow memory needs a large address space, so
// that tests running under an address-space limit can skip themselves.
#pragma once

namespace quorvane::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace quorvane::testing
