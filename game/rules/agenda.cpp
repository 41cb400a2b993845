#include "game/rules/agenda.h"

#include <algorithm>
#include <limits>

#include "platform/small_sort.h"

namespace spindle::rules {

bool Wait::Due(const Clock& now) const {
  switch (kind) {
    case Kind::Frame:
      return now.frame > beginFrame;
    case Kind::Seconds:
      return now.frame > beginFrame && now.time + kTimeEpsilon >= beginTime + seconds;
    case Kind::None:
      break;
  }
  return false;
}

Job& Agenda::Add(JobKind kind) {
  std::unique_ptr<Job> job;
  if (spare_.empty()) {
    job = std::make_unique<Job>();
  } else {
    job = std::move(spare_.back());
    spare_.pop_back();
    // A fresh job, keeping only the storage of its lists.
    std::vector<SphereId> spheres = std::move(job->spheres);
    std::vector<Slide> slides = std::move(job->slides);
    *job = Job{};
    spheres.clear();
    slides.clear();
    job->spheres = std::move(spheres);
    job->slides = std::move(slides);
  }
  job->kind = kind;
  job->serial = ++serial_;
  ++changes_;
  jobs_.push_back(std::move(job));
  return *jobs_.back();
}

void Agenda::CallLater(CallKind kind, double delay) {
  calls_.push_back({kind, clock.time + delay, ++serial_, clock.frame, false});
  ++changes_;
}

bool Agenda::AnythingDue() const {
  for (const Call& c : calls_)
    if (!c.done && c.issuedFrame < clock.frame && clock.time + kTimeEpsilon >= c.due) return true;
  for (const std::unique_ptr<Job>& j : jobs_)
    if (!j->done && j->wait.Due(clock)) return true;
  return false;
}

Agenda::Outlook Agenda::LookAhead() const {
  // Past every frame a wait began in, each one is due once the time reaches its own.
  Outlook o;
  o.changes_ = changes_;
  o.lastBegun_ = clock.frame;
  o.earliest_ = std::numeric_limits<double>::infinity();
  for (const Call& c : calls_)
    if (!c.done) {
      o.lastBegun_ = std::max(o.lastBegun_, c.issuedFrame);
      o.earliest_ = std::min(o.earliest_, c.due);
    }
  for (const std::unique_ptr<Job>& j : jobs_) {
    const Wait& w = j->wait;
    if (j->done || w.kind == Wait::Kind::None) continue;
    o.lastBegun_ = std::max(o.lastBegun_, w.beginFrame);
    o.earliest_ = std::min(o.earliest_, w.kind == Wait::Kind::Frame ? -std::numeric_limits<double>::infinity()
                                                                    : w.beginTime + w.seconds);
  }
  return o;
}

bool Agenda::Tick(AgendaRunner& runner) {
  ticking_ = true;
  ++changes_;
  bool ran = false;
  // Calls first, in due-time order (then in the order they were made); one made now is not due
  // before the next frame.
  due_.clear();
  for (size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.done && c.issuedFrame < clock.frame && clock.time + kTimeEpsilon >= c.due) due_.push_back(i);
  }
  if (!due_.empty()) {
    SortShort(due_.begin(), due_.end(), [this](size_t a, size_t b) {
      if (calls_[a].due != calls_[b].due) return calls_[a].due < calls_[b].due;
      return calls_[a].serial < calls_[b].serial;
    });
    for (size_t i : due_) {
      // A call may clear the agenda: look again before each.
      if (calls_[i].done) continue;
      calls_[i].done = true;
      ran = true;
      runner.Perform(calls_[i].kind);
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.done; }),
                 calls_.end());
  }
  // Then the routines, in the order they were started; one started now waits for its next frame.
  const size_t n = jobs_.size();
  bool ended = false;
  for (size_t i = 0; i < n; ++i) {
    Job& job = *jobs_[i];
    if (job.done) {
      ended = true;
      continue;
    }
    if (!job.wait.Due(clock)) continue;
    job.wait.kind = Wait::Kind::None;
    ran = true;
    runner.Resume(job);
    ended = ended || job.done;
  }
  ticking_ = false;
  if (ended) Sweep();
  return ran;
}

void Agenda::Sweep() {
  size_t kept = 0;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    if (jobs_[i]->done) {
      spare_.push_back(std::move(jobs_[i]));
      continue;
    }
    if (kept != i) jobs_[kept] = std::move(jobs_[i]);
    ++kept;
  }
  jobs_.resize(kept);
}

void Agenda::Clear() {
  ++changes_;
  // Within a Tick only marked: a routine under way may be the one that asked.
  for (std::unique_ptr<Job>& j : jobs_) j->done = true;
  for (Call& c : calls_) c.done = true;
  if (ticking_) return;
  Sweep();
  calls_.clear();
}

int Agenda::Running(JobKind kind) const {
  int n = 0;
  for (const std::unique_ptr<Job>& j : jobs_) n += !j->done && j->kind == kind;
  return n;
}

bool Agenda::Idle() const {
  return std::all_of(calls_.begin(), calls_.end(), [](const Call& c) { return c.done; }) &&
         std::all_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j->done; });
}

}  // namespace spindle::rules
