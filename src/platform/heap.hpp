#pragma once
// The shell's fixed heap, modelled as a budget: objects that the DOS program keeps on its
// heap are charged here, and "largest free block" is capacity minus bytes in use.

#include <cstddef>
#include <cstdint>

namespace qz::platform {

class HeapBudget {
 public:
  static constexpr std::size_t kShellHeap = 100000;

  explicit HeapBudget(std::size_t capacity = kShellHeap) : capacity_(capacity) {}

  // Takes n bytes; false (and nothing taken) when they do not fit.
  bool allocate(std::size_t n);
  void release(std::size_t n);
  std::size_t largestFreeBlock() const { return capacity_ - inUse_; }
  std::size_t inUse() const { return inUse_; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::size_t inUse_ = 0;
};

// A heap block held for a scope (the transfer buffers of the copy and repair routines).
class HeapBlock {
 public:
  HeapBlock(HeapBudget& heap, std::size_t n) : heap_(heap), size_(heap.allocate(n) ? n : 0) {}
  ~HeapBlock() {
    if (size_) heap_.release(size_);
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  bool ok() const { return size_ != 0; }

 private:
  HeapBudget& heap_;
  std::size_t size_;
};

}  // namespace qz::platform
