#include "shell/awake_machine.hpp"

#include <algorithm>

namespace corvane::shell {

AwakeAction AwakeMachine::taken() {
  next_back_off_seconds_ = kFirstBackOffSeconds;
  if (wanted_) {
    phase_ = AwakePhase::Held;
    return AwakeAction::None;
  }
  // Released while the call was under way: give it back at once.
  phase_ = AwakePhase::Idle;
  return AwakeAction::Release;
}

AwakeAction AwakeMachine::give_up() {
  phase_ = AwakePhase::Unavailable;
  back_off_seconds_ = next_back_off_seconds_;
  next_back_off_seconds_ = std::min(next_back_off_seconds_ * 2, kLongestBackOffSeconds);
  return AwakeAction::StartBackOff;
}

AwakeAction AwakeMachine::step(AwakeEvent event) {
  switch (event) {
    case AwakeEvent::WishOn:
      if (wanted_) return AwakeAction::None;
      wanted_ = true;
      if (phase_ == AwakePhase::Unconnected) {
        phase_ = AwakePhase::Connecting;
        return AwakeAction::Connect;
      }
      if (phase_ == AwakePhase::Idle) {
        phase_ = AwakePhase::AskingPortal;
        return AwakeAction::AskPortal;
      }
      // Connecting or asking: the answer will find the wish. NoBus: nothing to do.
      return AwakeAction::None;

    case AwakeEvent::WishOff:
      if (!wanted_) return AwakeAction::None;
      wanted_ = false;
      if (phase_ == AwakePhase::Held) {
        phase_ = AwakePhase::Idle;
        return AwakeAction::Release;
      }
      if (phase_ == AwakePhase::Unavailable) {
        phase_ = AwakePhase::Idle;
        return AwakeAction::StopBackOff;
      }
      return AwakeAction::None;

    case AwakeEvent::BusReady:
      if (phase_ != AwakePhase::Connecting) return AwakeAction::None;
      if (!wanted_) {
        phase_ = AwakePhase::Idle;
        return AwakeAction::None;
      }
      phase_ = AwakePhase::AskingPortal;
      return AwakeAction::AskPortal;

    case AwakeEvent::BusMissing:
      if (phase_ == AwakePhase::Connecting) phase_ = AwakePhase::NoBus;
      return AwakeAction::None;

    case AwakeEvent::PortalTaken:
      return phase_ == AwakePhase::AskingPortal ? taken() : AwakeAction::None;

    case AwakeEvent::ScreenSaverTaken:
      return phase_ == AwakePhase::AskingScreenSaver ? taken() : AwakeAction::None;

    case AwakeEvent::PortalFailed:
      if (phase_ != AwakePhase::AskingPortal) return AwakeAction::None;
      if (!wanted_) {
        phase_ = AwakePhase::Idle;
        return AwakeAction::None;
      }
      phase_ = AwakePhase::AskingScreenSaver;
      return AwakeAction::AskScreenSaver;

    case AwakeEvent::ScreenSaverFailed:
      if (phase_ != AwakePhase::AskingScreenSaver) return AwakeAction::None;
      if (!wanted_) {
        phase_ = AwakePhase::Idle;
        return AwakeAction::None;
      }
      return give_up();

    case AwakeEvent::ServiceAppeared:
    case AwakeEvent::BackOffEnded:
      if (phase_ != AwakePhase::Unavailable) return AwakeAction::None;
      phase_ = AwakePhase::AskingPortal;
      return AwakeAction::AskPortal;

    case AwakeEvent::HolderVanished:
      // What was held went with its service; a new owner of either name brings the next try.
      if (phase_ != AwakePhase::Held) return AwakeAction::None;
      return give_up();
  }
  return AwakeAction::None;
}

}  // namespace corvane::shell
