/*
 * Lays out one malloc block as guard, payload, guard and tells whether the bytes beside the
 * payload were written. The constructor fills both guards with the pattern and poisons them;
 * GuardsIntact lifts the poison, compares and poisons again; Release lifts it before freeing. A
 * block has one owner at a time, and a null storage_ marks an object that owns nothing.
 */
#include "tests/support/guarded_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ERASEFX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ERASEFX_TEST_ASAN 1
#endif

#if defined(ERASEFX_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace erasefx::testing {

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  // For size 100 the block is 612 bytes: guard at 0-255, payload at 256-355, guard at 356-611.
  storage_ = static_cast<uint8_t*>(std::malloc(size + 2 * kGuardBytes));
  if (storage_ == nullptr) throw std::bad_alloc();
  std::memset(storage_, kGuardPattern, kGuardBytes);
  std::memset(storage_ + kGuardBytes, 0, size);
  std::memset(storage_ + kGuardBytes + size, kGuardPattern, kGuardBytes);
  Poison(true);
}

GuardedBuffer::~GuardedBuffer() { Release(); }

GuardedBuffer::GuardedBuffer(GuardedBuffer&& other) noexcept
    : storage_(std::exchange(other.storage_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

GuardedBuffer& GuardedBuffer::operator=(GuardedBuffer&& other) noexcept {
  if (this != &other) {
    // Must come before size_ changes, because Poison finds the trailing guard through size_.
    Release();
    storage_ = std::exchange(other.storage_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void GuardedBuffer::Release() {
  if (storage_ == nullptr) return;
  Poison(false);
  std::free(storage_);
  storage_ = nullptr;
}

void GuardedBuffer::Poison(bool poisoned) const {
#if defined(ERASEFX_TEST_ASAN)
  if (poisoned) {
    ASAN_POISON_MEMORY_REGION(storage_, kGuardBytes);
    ASAN_POISON_MEMORY_REGION(storage_ + kGuardBytes + size_, kGuardBytes);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(storage_, kGuardBytes);
    ASAN_UNPOISON_MEMORY_REGION(storage_ + kGuardBytes + size_, kGuardBytes);
  }
#else
  (void)poisoned;
#endif
}

bool GuardedBuffer::GuardsIntact() const {
  // While the guards are poisoned, AddressSanitizer would report the loop's own reads.
  Poison(false);
  bool intact = true;
  for (size_t i = 0; i < kGuardBytes; ++i) {
    if (storage_[i] != kGuardPattern ||
        storage_[kGuardBytes + size_ + i] != kGuardPattern) {
      intact = false;
      // Leaves the loop, not the function, so that the guards are poisoned again below.
      break;
    }
  }
  Poison(true);
  return intact;
}

}  // namespace erasefx::testing
