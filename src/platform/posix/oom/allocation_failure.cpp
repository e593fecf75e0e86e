// The program's global allocation functions: a failed allocation writes
// "memory allocation of N bytes failed" and aborts, instead of throwing through code (and C
// callbacks) that has no use for std::bad_alloc.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Formats into a stack buffer and hands it straight to write(2), so the report itself needs no
// operator new. With a 64-bit size the text is at most 55 characters, so it fits and length is the
// exact byte count.
[[noreturn]] void allocation_failed(std::size_t size) {
  char line[96];
  int length = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  if (length > 0)
    (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
  std::abort();
}

// Zero is raised to 1 because malloc(0) may return null, which would be taken for a failure here.
void* allocate(std::size_t size) {
  if (size == 0)
    size = 1;
  void* block = std::malloc(size);
  if (block == nullptr)
    allocation_failed(size);
  return block;
}

// posix_memalign accepts only powers of two that are multiples of the pointer size, so a smaller
// alignment is raised: 4 becomes 8 on a 64-bit system. It reports failure through its return
// value, not through a null block.
void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (size == 0)
    size = 1;
  void* block = nullptr;
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*))
    align = sizeof(void*);
  if (::posix_memalign(&block, align, size) != 0)
    allocation_failed(size);
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
// The nothrow forms abort too, so their callers never see a null pointer.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_aligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}

// Blocks from malloc and from posix_memalign both go back through free, so the delete forms can
// ignore size and alignment. Null is accepted and does nothing.
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
