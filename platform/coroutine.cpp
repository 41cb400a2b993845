#include "platform/coroutine.h"

#include <new>

namespace spindle {

#if SPINDLE_REUSES_STORAGE
namespace {
constexpr std::size_t kGrain = 64;    // frames are kept in sizes of whole multiples of this
constexpr std::size_t kClasses = 32;  // up to 2 KB; larger ones come and go from the heap

/// Free frames by size class, each list threaded through the frames themselves.
struct KeptFrames {
  void* heads[kClasses] = {};
  bool gone = false;  // the thread is ending: frames freed from now on go back to the heap
  void Release() noexcept {
    for (void*& head : heads)
      while (head) {
        void* next = *static_cast<void**>(head);
        ::operator delete(head);
        head = next;
      }
  }
  ~KeptFrames() {
    gone = true;
    Release();
  }
};
thread_local KeptFrames kept;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }
}  // namespace

void* AllocateSequenceFrame(std::size_t size) {
  const std::size_t k = ClassOf(size);
  if (k == 0 || k > kClasses || kept.gone) return ::operator new(size);
  void*& head = kept.heads[k - 1];
  if (!head) return ::operator new(kGrain* k);
  void* frame = head;
  head = *static_cast<void**>(frame);
  return frame;
}

void FreeSequenceFrame(void* frame, std::size_t size) noexcept {
  const std::size_t k = ClassOf(size);
  if (!frame) return;
  if (k == 0 || k > kClasses || kept.gone) {
    ::operator delete(frame);
    return;
  }
  void*& head = kept.heads[k - 1];
  *static_cast<void**>(frame) = head;
  head = frame;
}

void ReleaseSequenceFrames() noexcept { kept.Release(); }
#else
void* AllocateSequenceFrame(std::size_t size) { return ::operator new(size); }
void FreeSequenceFrame(void* frame, std::size_t) noexcept { ::operator delete(frame); }
void ReleaseSequenceFrames() noexcept {}
#endif

}  // namespace spindle
