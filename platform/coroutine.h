#pragma once
// Frame sequences as C++20 coroutines. Emscripten's libc++ only ships the
// experimental header, so the namespace is picked here, once.
#if __has_include(<coroutine>)
#include <coroutine>
namespace spindle::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace spindle::coro
#else
#include <experimental/coroutine>
namespace spindle::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace spindle::coro
#endif

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace spindle {

struct SequenceSlot;

// Storage of ended things (sequence frames, scene objects) is kept for the next ones, except
// under AddressSanitizer: there every one comes from the heap itself, so that a use after the
// end is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define SPINDLE_REUSES_STORAGE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDLE_REUSES_STORAGE 0
#endif
#endif
#ifndef SPINDLE_REUSES_STORAGE
#define SPINDLE_REUSES_STORAGE 1
#endif
inline constexpr bool kReusesStorage = SPINDLE_REUSES_STORAGE;

/// Storage for a sequence's frame: a turn starts and ends a few hundred sequences, so the
/// frames of ended ones are kept (by size, on this thread) for the next.
void* AllocateSequenceFrame(std::size_t size);
void FreeSequenceFrame(void* frame, std::size_t size) noexcept;
/// Gives this thread's kept frames back to the heap.
void ReleaseSequenceFrames() noexcept;

/// A frame sequence: the return type of a coroutine member of a component.
/// Created suspended; `Component::StartCoroutine` runs its first step at once.
class Task {
 public:
  struct promise_type {
    SequenceSlot* slot = nullptr;
    static void* operator new(std::size_t size) { return AllocateSequenceFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeSequenceFrame(frame, size); }
    Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  /// Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_{};
};

/// What a suspended sequence waits for.
struct SequenceWait {
  enum class Kind { None, Frame, Seconds } kind = Kind::None;
  int64_t beginFrame = 0;
  double beginTime = 0;
  double seconds = 0;
};

/// Scheduler record of one running sequence.
struct SequenceSlot {
  Task::Handle handle{};
  uint32_t ownerIndex = 0, ownerGen = 0;
  uint64_t serial = 0;
  SequenceWait wait;
  bool done = false;
  bool killed = false;
  class World* world = nullptr;
};

void BeginWait(SequenceSlot* slot, SequenceWait::Kind kind, double seconds);

/// `co_await Seconds(t)`: resumes in the first frame whose time is at least t past the frame the wait began
/// in.
struct Seconds {
  explicit Seconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const {
    BeginWait(h.promise().slot, SequenceWait::Kind::Seconds, seconds);
  }
  void await_resume() const noexcept {}
};

/// `co_await NextFrame()`: resumes in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { BeginWait(h.promise().slot, SequenceWait::Kind::Frame, 0); }
  void await_resume() const noexcept {}
};

}  // namespace spindle
