#pragma once
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class SwipeMatch;

/// The level countdown: runs from 3 s after the first StartTicking, never below 0.
class CountdownTimer : public Component {
 public:
  Ref<Label> timerText;
  float timeRemaining = 300.0f;
  Ref<SwipeMatch> swipeMatch;
  bool gameStart = false;

  void Start() override;
  void Update() override;
  void StartTicking();
  Task Go();
  void DisplayTime(float timeToDisplay);

 private:
  // The text last formatted and the minutes and seconds it shows: most frames show the same.
  int shownMinutes_ = 0, shownSeconds_ = 0;
  bool shown_ = false;
  char shownText_[32] = {};
};

}  // namespace spindle
