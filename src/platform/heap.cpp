/*
 * Tracks bytes in use against a fixed capacity; allocate refuses overflow, release clamps at zero.
 */
#include "platform/heap.hpp"

namespace qz::platform {

bool HeapBudget::allocate(std::size_t n) {
  if (n > capacity_ - inUse_) return false;
  inUse_ += n;
  return true;
}

void HeapBudget::release(std::size_t n) {
  inUse_ -= n < inUse_ ? n : inUse_;
}

}  // namespace qz::platform
