#include "game/rules/turn.h"

namespace spindle::rules {

const char* NameOf(TurnPhase phase) {
  switch (phase) {
    case TurnPhase::Idle:
      return "idle";
    case TurnPhase::Swapping:
      return "swapping";
    case TurnPhase::AwaitingCheck:
      return "awaiting check";
    case TurnPhase::SwappingBack:
      return "swapping back";
    case TurnPhase::Clearing:
      return "clearing";
    case TurnPhase::Decided:
      return "decided";
  }
  return "";
}

void TurnState::Apply(TurnEvent event) {
  // A decided level stays decided, whatever its last routines still report, until a new board.
  auto moveTo = [this](TurnPhase next) {
    if (!decided) phase = next;
  };
  switch (event) {
    case TurnEvent::Released:
      cleared = false;
      swappingBack = false;
      break;
    case TurnEvent::SwapBegun:
      swapOpen = true;
      checksInARow = 0;
      moveTo(TurnPhase::Swapping);
      break;
    case TurnEvent::SwapEnded:
      afterRefill = false;
      moveTo(TurnPhase::AwaitingCheck);
      break;
    case TurnEvent::EffectBegun:
      cleared = true;
      moveTo(TurnPhase::Clearing);
      break;
    case TurnEvent::BombBegun:
      bombing = true;
      break;
    case TurnEvent::ThreeLinesBegun:
      threeLines = true;
      break;
    case TurnEvent::ThreeLinesEnded:
      threeLines = false;
      break;
    case TurnEvent::ChecksCounted:
      ++checksInARow;
      break;
    case TurnEvent::LinesFound:
      swappingBack = false;
      busy = true;
      moveTo(TurnPhase::Clearing);
      break;
    case TurnEvent::LinesCleared:
      cleared = true;
      break;
    case TurnEvent::ChecksRunDry:
      checksInARow = 0;
      busy = false;
      swapOpen = false;
      afterRefill = false;
      bombing = false;
      moveTo(TurnPhase::Idle);
      break;
    case TurnEvent::SwapBackBegun:
      checksInARow = 0;
      swappingBack = true;
      moveTo(TurnPhase::SwappingBack);
      break;
    case TurnEvent::SwapBackEnded:
      busy = false;
      swapOpen = false;
      moveTo(TurnPhase::Idle);
      break;
    case TurnEvent::SwapLost:
      if (swappingBack) busy = false;
      swapOpen = false;
      moveTo(TurnPhase::Idle);
      break;
    case TurnEvent::RefillChecked:
      afterRefill = true;
      break;
    case TurnEvent::OwnCheck:
      afterRefill = false;
      break;
    case TurnEvent::Decided:
      decided = true;
      phase = TurnPhase::Decided;
      break;
    case TurnEvent::BoardBuilt:
      busy = false;
      swapOpen = false;
      decided = false;
      checksInARow = 0;
      phase = TurnPhase::Idle;
      break;
    case TurnEvent::BoardRebuilt:
    case TurnEvent::Restarted:
      busy = false;
      break;
    case TurnEvent::Abandoned:
      busy = swapOpen = cleared = swappingBack = false;
      threeLines = bombing = afterRefill = false;
      checksInARow = 0;
      moveTo(TurnPhase::Idle);
      break;
  }
}

}  // namespace spindle::rules
