#pragma once
// The screen-awake wish as a state machine, free of D-Bus so that every path can
// be walked in a test. inhibit.cpp feeds it what happened on the bus and carries
// out the one action each step answers.
//
// The rule it keeps: a failed attempt is never followed by another on its own.
// After the portal and then the screen saver have failed, the machine waits in
// Unavailable until the wish changes, one of the two services appears on the bus,
// or a long back-off ends; each of those allows one more attempt.
//
// And nothing granted outlives the wish: a call given up (its answer too late,
// or the wish ended while it was under way) is abandoned, and whatever it
// grants afterwards is given back at once; the portal's request, whose path is
// known before the answer, is closed as soon as the call is given up.
#include <cstdint>

namespace corvane::shell {

enum class AwakePhase : std::uint8_t {
  Unconnected,        // no bus asked for yet
  Connecting,         // the session bus is being connected
  NoBus,              // there is no session bus: nothing will ever be asked
  Idle,               // nothing held, nothing asked
  AskingPortal,       // the inhibit portal's Inhibit is under way
  AskingScreenSaver,  // org.freedesktop.ScreenSaver's Inhibit is under way
  Held,               // an inhibit is held (portal request or screen saver cookie)
  Unavailable,        // both refused or are missing: waiting for a reason to try again
};

enum class AwakeEvent : std::uint8_t {
  WishOn,
  WishOff,
  BusReady,
  BusMissing,
  PortalTaken,
  PortalFailed,
  ScreenSaverTaken,
  ScreenSaverFailed,
  ServiceAppeared,  // the portal or the screen saver got a new owner on the bus
  HolderVanished,   // the service that granted the held inhibit left the bus
  PortalRefused,    // the portal's request answered a failure (its Response), asked or held
  BackOffEnded,
};

enum class AwakeAction : std::uint8_t {
  None,
  Connect,         // connect the session bus, then report BusReady or BusMissing
  AskPortal,       // call the portal's Inhibit, then report PortalTaken or PortalFailed
  AskScreenSaver,  // call the screen saver's Inhibit, then report ScreenSaverTaken or ScreenSaverFailed
  Release,         // release what is held
  AbandonAsk,      // give up the call under way: close the portal's request now, and
                   // give back what its answer grants should it still come
  StartBackOff,    // report BackOffEnded after `back_off_seconds`
  StopBackOff,     // the back-off no longer matters
};

class AwakeMachine {
 public:
  static constexpr std::uint32_t kFirstBackOffSeconds = 300;
  static constexpr std::uint32_t kLongestBackOffSeconds = 3600;

  AwakeAction step(AwakeEvent event);

  AwakePhase phase() const { return phase_; }
  bool wanted() const { return wanted_; }
  // The wait that the last StartBackOff asked for: five minutes, doubled after
  // every fruitless back-off up to an hour, back to five minutes once held.
  std::uint32_t back_off_seconds() const { return back_off_seconds_; }

 private:
  enum class Holder : std::uint8_t { None, Portal, ScreenSaver };

  AwakeAction taken(Holder holder);
  AwakeAction give_up();
  AwakeAction try_screen_saver();

  AwakePhase phase_ = AwakePhase::Unconnected;
  Holder holder_ = Holder::None;  // which service granted what is held
  bool wanted_ = false;
  std::uint32_t back_off_seconds_ = kFirstBackOffSeconds;
  std::uint32_t next_back_off_seconds_ = kFirstBackOffSeconds;
};

}  // namespace corvane::shell
