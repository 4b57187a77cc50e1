#include "shell/awake_machine.hpp"

#include <algorithm>

namespace corvane::shell {

AwakeAction AwakeMachine::taken(Holder holder) {
  next_back_off_seconds_ = kFirstBackOffSeconds;
  if (wanted_) {
    phase_ = AwakePhase::Held;
    holder_ = holder;
    return AwakeAction::None;
  }
  // Released while the call was under way: give it back at once.
  phase_ = AwakePhase::Idle;
  return AwakeAction::Release;
}

// The portal failed or refused: the screen saver is the second try of the same attempt.
AwakeAction AwakeMachine::try_screen_saver() {
  holder_ = Holder::None;
  if (!wanted_) {
    phase_ = AwakePhase::Idle;
    return AwakeAction::None;
  }
  phase_ = AwakePhase::AskingScreenSaver;
  return AwakeAction::AskScreenSaver;
}

AwakeAction AwakeMachine::give_up() {
  phase_ = AwakePhase::Unavailable;
  holder_ = Holder::None;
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
        holder_ = Holder::None;
        return AwakeAction::Release;
      }
      if (phase_ == AwakePhase::AskingPortal || phase_ == AwakePhase::AskingScreenSaver) {
        // Not waited for: a new wish asks afresh, and a late grant goes back.
        phase_ = AwakePhase::Idle;
        return AwakeAction::AbandonAsk;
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
      return phase_ == AwakePhase::AskingPortal ? taken(Holder::Portal) : AwakeAction::None;

    case AwakeEvent::ScreenSaverTaken:
      return phase_ == AwakePhase::AskingScreenSaver ? taken(Holder::ScreenSaver) : AwakeAction::None;

    case AwakeEvent::PortalFailed:
      if (phase_ != AwakePhase::AskingPortal) return AwakeAction::None;
      return try_screen_saver();

    case AwakeEvent::PortalRefused:
      // While asked, as a failure; once granted, the grant has ended.
      if (phase_ == AwakePhase::AskingPortal) return try_screen_saver();
      if (phase_ == AwakePhase::Held && holder_ == Holder::Portal) return try_screen_saver();
      return AwakeAction::None;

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
