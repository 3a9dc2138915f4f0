// Heap memory with guard regions on both sides. Writes into a guard show up
// as a changed pattern; under AddressSanitizer the guards are also poisoned,
// so a read of them stops the test at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace erasefx::testing {

class GuardedBuffer {
 public:
  static constexpr size_t kGuardBytes = 256;
  static constexpr uint8_t kGuardPattern = 0xA5;

  explicit GuardedBuffer(size_t size = 0);
  ~GuardedBuffer();
  GuardedBuffer(GuardedBuffer&& other) noexcept;
  GuardedBuffer& operator=(GuardedBuffer&& other) noexcept;
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return storage_ + kGuardBytes; }
  const uint8_t* data() const { return storage_ + kGuardBytes; }
  size_t size() const { return size_; }

  // True when neither guard region has been written.
  bool GuardsIntact() const;

 private:
  void Poison(bool poisoned) const;
  void Release();

  uint8_t* storage_ = nullptr;
  size_t size_ = 0;
};

}  // namespace erasefx::testing
