#pragma once
// The rules' waits: steps that resume a frame later or some seconds later, and calls made some
// seconds later, due exactly when the engine's frame sequences and delayed calls would be (a
// wait of t seconds resumes in the first frame whose time is at least t past the frame it began
// in; calls run before steps, calls in due-time order, steps in the order they were started).
// Whoever drives the game hands in the frame's clock, so the same rules keep the same time in
// a window, on a page, and in a bot's play with no scene at all.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/rules/board.h"

namespace spindle::rules {

/// The engine's own slack on due times.
inline constexpr double kTimeEpsilon = 1e-6;

/// The game time of the frame under way, as the engine counts it.
struct Clock {
  int64_t frame = 0;
  double time = 0.0;
  float dt = 0.0f;  ///< this frame's length in seconds
  /// The next frame of `dt` seconds, counted as the engine counts it.
  void Advance(float frameTime) {
    dt = frameTime;
    ++frame;
    time += static_cast<double>(frameTime);
  }
};

/// What a waiting step waits for.
struct Wait {
  enum class Kind : uint8_t { None, Frame, Seconds };
  Kind kind = Kind::None;
  int64_t beginFrame = 0;
  double beginTime = 0.0;
  double seconds = 0.0;
  bool Due(const Clock& now) const;
};

/// The steps of the game that wait. Each names the routine whose course it keeps.
enum class JobKind : uint8_t {
  // The turn's.
  Swap,             ///< two spheres slide past each other, then are filed in their new cells
  LandedCheck,      ///< the line check, once no column is dropping any more
  Drop,             ///< spheres fall by some rows
  Rebuild,          ///< a whole new board after two colour bombs
  ClearForRebuild,  ///< the towers emptied in the frame the new board is made
  ThreeLines,       ///< three towers, a second later three rings, a second later the check
  SettleDelay,      ///< the pause between a clearing and the settling
  Settle,           ///< the settle pass, and the refill a moment later
  Slides,           ///< the slides of one settle pass
  Refill,           ///< the duplicate sweeps before new spheres are made
  Regenerate,       ///< new spheres in every empty row, then the next check
  NewBoard,         ///< a fresh board for a level, a second after the level change asked for it
  // The level's course around the turns.
  LevelChange,    ///< the fade, the new board and the countdown's start
  CountdownStart  ///< the countdown runs, and input opens, three seconds after it was asked to
};

/// A slide of the settle pass: a sphere to its new row, filed there when the slides end.
struct Slide {
  SphereId sphere = kNoSphere;
  int newRow = 0, newCol = 0;
  bool inPlace = false;  ///< it starts where it ends
};

/// One waiting step and what it keeps between its steps.
struct Job {
  JobKind kind = JobKind::Swap;
  uint64_t serial = 0;  ///< start order
  Wait wait;
  int stage = 0;  ///< how far the routine has come
  bool done = false;
  // What the routines keep; each uses its own few.
  SphereId a = kNoSphere, b = kNoSphere;  ///< a swap's pair
  int row = 0, col = 0;                   ///< the three-line effect's centre
  int steps = 0;                          ///< rows a drop falls
  bool flag = false;                      ///< a swap back / the step ended the level / made during an effect
  float duration = 0.0f, elapsed = 0.0f;
  uint32_t motion = 0;  ///< the number a drop or a slide pass is shown by
  std::vector<SphereId> spheres;
  std::vector<Slide> slides;
};

/// The calls made some seconds later.
enum class CallKind : uint8_t {
  CheckLines,      ///< the swap's line check
  FixStartGrid,    ///< the fresh board freed of lines and shown
  DetachOverlays,  ///< ice balls and trap cells leave their spheres
  GameOver         ///< the game-over screen and the record, a second after the result
};

struct Call {
  CallKind kind = CallKind::CheckLines;
  double due = 0.0;
  uint64_t serial = 0;
  int64_t issuedFrame = 0;
  bool done = false;
};

/// Whoever carries the waiting routines out.
class AgendaRunner {
 public:
  virtual ~AgendaRunner() = default;
  /// One step of `job`; it sets the job's next wait, or marks it done.
  virtual void Resume(Job& job) = 0;
  virtual void Perform(CallKind call) = 0;
};

class Agenda {
 public:
  /// A routine to start. The caller fills in what it keeps and runs its first step at once,
  /// as a sequence's first step runs inside the call that starts it. The job stays where it is
  /// (a reference to it stays good) until it is done and the next Tick sweeps it away.
  Job& Add(JobKind kind);
  /// Sets a job's next wait.
  void WaitFrame(Job& job) const {
    job.wait = {Wait::Kind::Frame, clock.frame, clock.time, 0.0};
    ++changes_;
  }
  void WaitSeconds(Job& job, double seconds) const {
    job.wait = {Wait::Kind::Seconds, clock.frame, clock.time, seconds};
    ++changes_;
  }
  void CallLater(CallKind kind, double delay);
  /// The due calls, then the due steps, of the frame on `clock`; whether any ran.
  bool Tick(AgendaRunner& runner);
  /// Whether a Tick now would run a call or a step.
  bool AnythingDue() const;
  /// AnythingDue's answers for the frames to come while the agenda stays as it is (nothing runs,
  /// nothing is added or changed), read off two numbers once the frames its waits began in are past.
  class Outlook {
   public:
    bool AnythingDue(const Agenda& agenda) const {
      const Clock& now = agenda.clock;
      if (agenda.changes_ != changes_ || now.frame <= lastBegun_) return agenda.AnythingDue();
      return now.time + kTimeEpsilon >= earliest_;
    }

   private:
    friend class Agenda;
    uint64_t changes_ = ~0ull;  ///< the agenda's count of changes it was read at
    int64_t lastBegun_ = 0;     ///< the last frame a pending call was made or a pending wait began in
    double earliest_ = 0.0;     ///< the earliest time one of them falls due after it
  };
  Outlook LookAhead() const;
  /// Drops every routine and call (a level given up).
  void Clear();
  /// Routines of this kind under way.
  int Running(JobKind kind) const;
  bool Idle() const;
  /// Every routine under way, in start order, for readers that follow them.
  template <class F>
  void ForEachJob(F&& visit) const {
    for (const std::unique_ptr<Job>& j : jobs_)
      if (!j->done) visit(*j);
  }

  Clock clock;

 private:
  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<std::unique_ptr<Job>> spare_;  ///< ended jobs, kept for the storage of their lists
  std::vector<Call> calls_;
  std::vector<size_t> due_;
  uint64_t serial_ = 0;
  bool ticking_ = false;          ///< a Tick is under way: routines are only marked done, swept at its end
  mutable uint64_t changes_ = 0;  ///< routines added, waits set, ticks and clears, for an Outlook
  void Sweep();
};

}  // namespace spindle::rules
