// The screen-awake state machine: what each event leads to, and the rule that a
// failed attempt is never followed by another without a reason from outside.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/awake_machine.hpp"

namespace corvane::shell {
namespace {

using E = AwakeEvent;
using A = AwakeAction;
using P = AwakePhase;

// One path through the machine, from a new one to the phase it must end in.
struct Walk {
  std::string name;
  std::vector<std::pair<E, A>> steps;  // each event and the action it must answer
  P end;
};

TEST(AwakeMachine, WalksThroughTheBusAsPlanned) {
  // The portal is asked first and the screen saver only after it fails or refuses. WishOff while a
  // call is under way gives it up at once, so the late answer must neither hold nor ask anything.
  // While Unavailable, a repeated WishOn does nothing; it takes a service appearing, the back-off
  // ending, or WishOff and then WishOn to try again. BusMissing is final: in NoBus no later event
  // in the walk brings an action.
  const std::vector<Walk> walks = {
      {"portal grants, Pause gives back",
       {{E::WishOn, A::Connect}, {E::BusReady, A::AskPortal}, {E::PortalTaken, A::None}, {E::WishOff, A::Release}},
       P::Idle},
      {"no portal: the screen saver grants",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverTaken, A::None}},
       P::Held},
      {"neither: one try, then a back-off, and nothing more",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff},
        {E::WishOn, A::None}},
       P::Unavailable},
      {"a service that appears later gets one more try",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff},
        {E::ServiceAppeared, A::AskPortal},
        {E::PortalTaken, A::None}},
       P::Held},
      {"the back-off's end gets one more try",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff},
        {E::BackOffEnded, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff}},
       P::Unavailable},
      {"a new wish tries again; Pause while waiting stops the back-off",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff},
        {E::WishOff, A::StopBackOff},
        {E::WishOn, A::AskPortal}},
       P::AskingPortal},
      {"released while the portal's call was under way: given up at once, its late answer changes nothing",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::WishOff, A::AbandonAsk},
        {E::PortalTaken, A::None},
        {E::PortalFailed, A::None}},
       P::Idle},
      {"released while the screen saver's call was under way: given up at once",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::WishOff, A::AbandonAsk},
        {E::ScreenSaverTaken, A::None}},
       P::Idle},
      {"a wish right after a given-up call asks afresh",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::WishOff, A::AbandonAsk},
        {E::WishOn, A::AskPortal},
        {E::PortalTaken, A::None}},
       P::Held},
      {"released before the bus was there: nothing to give up",
       {{E::WishOn, A::Connect}, {E::WishOff, A::None}, {E::BusReady, A::None}},
       P::Idle},
      {"the portal refuses what it was asked: the screen saver is",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalRefused, A::AskScreenSaver},
        {E::ScreenSaverTaken, A::None}},
       P::Held},
      {"the portal ends what it granted: the screen saver is asked",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalTaken, A::None},
        {E::PortalRefused, A::AskScreenSaver},
        {E::ScreenSaverFailed, A::StartBackOff}},
       P::Unavailable},
      {"a portal refusal while the screen saver holds changes nothing",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalFailed, A::AskScreenSaver},
        {E::ScreenSaverTaken, A::None},
        {E::PortalRefused, A::None},
        {E::WishOff, A::Release}},
       P::Idle},
      {"no session bus: nothing is ever asked",
       {{E::WishOn, A::Connect},
        {E::BusMissing, A::None},
        {E::WishOff, A::None},
        {E::WishOn, A::None},
        {E::ServiceAppeared, A::None},
        {E::BackOffEnded, A::None}},
       P::NoBus},
      {"the granting service leaves: wait for it to come back",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalTaken, A::None},
        {E::HolderVanished, A::StartBackOff},
        {E::ServiceAppeared, A::AskPortal}},
       P::AskingPortal},
      {"services appearing while nothing is wanted change nothing",
       {{E::WishOn, A::Connect},
        {E::BusReady, A::AskPortal},
        {E::PortalTaken, A::None},
        {E::WishOff, A::Release},
        {E::ServiceAppeared, A::None},
        {E::BackOffEnded, A::None}},
       P::Idle},
  };
  for (const Walk& walk : walks) {
    // A new machine for each walk, as the phase left by one would change the answers of the next.
    AwakeMachine machine;
    for (std::size_t i = 0; i < walk.steps.size(); ++i) {
      // step() both moves the machine and returns what to do, so it is called once for each event.
      // EXPECT lets the walk go on, and the message gives the index of the step that went wrong.
      EXPECT_EQ(machine.step(walk.steps[i].first), walk.steps[i].second) << walk.name << ", step " << i;
    }
    EXPECT_EQ(machine.phase(), walk.end) << walk.name;
  }
}

// The two actions that call a service for the hold. Connect, Release and the back-off actions are
// not attempts and do not count.
bool is_ask(A action) { return action == A::AskPortal || action == A::AskScreenSaver; }

// From the first wish, every sequence of up to seven events drawn from what the
// bus alone can answer (replies, failures, the bus, a repeated wish) asks at
// most twice: the portal once and the screen saver once. A machine that asks
// again after its own failures is the loop that once cost a core.
TEST(AwakeMachine, FailuresAloneNeverBringAnotherAttempt) {
  // WishOff, ServiceAppeared and BackOffEnded are left out on purpose: they are the reasons from
  // outside that may bring a new attempt, and with them the limit of two would not hold.
  const std::vector<E> answers = {E::WishOn,         E::BusReady,          E::BusMissing,
                                  E::PortalFailed,   E::PortalTaken,       E::PortalRefused,
                                  E::HolderVanished, E::ScreenSaverFailed, E::ScreenSaverTaken};
  int sequences = 0;
  // Goes through the sequences depth first. The machine is passed by value, so each branch goes on
  // from its own copy and events tried in one cannot leak into another; asks counts the attempts
  // made along this branch alone.
  std::function<void(AwakeMachine, int, int)> walk = [&](AwakeMachine machine, int depth, int asks) {
    ++sequences;
    // Checked at each step, not just at full depth, so the shorter sequences are covered as well.
    // A failure ends this branch only, as ASSERT returns from the innermost call.
    ASSERT_LE(asks, 2);
    if (depth == 7) return;
    for (E event : answers) {
      AwakeMachine next = machine;
      const int more = is_ask(next.step(event)) ? 1 : 0;
      walk(next, depth + 1, asks + more);
    }
  };
  AwakeMachine start;
  // The first wish is taken outside the walk, so the seven events that follow start from a machine
  // that is already connecting.
  ASSERT_EQ(start.step(E::WishOn), A::Connect);
  walk(start, 0, 0);
  // Guards against a walk that stops early and so proves nothing. Nine events to a depth of seven
  // give 1 + 9 + 81 and so on up to 9^7, which is 5380840 visits in all.
  EXPECT_GT(sequences, 5'000'000);
}

TEST(AwakeMachine, BackOffDoublesUpToAnHourAndStartsOverOnceHeld) {
  AwakeMachine machine;
  machine.step(E::WishOn);
  machine.step(E::BusReady);
  std::vector<std::uint32_t> waits;
  // Each round fails both services, notes the wait and then ends it, which puts the machine back
  // to asking the portal, ready for the next round.
  for (int round = 0; round < 6; ++round) {
    machine.step(E::PortalFailed);
    ASSERT_EQ(machine.step(E::ScreenSaverFailed), A::StartBackOff);
    waits.push_back(machine.back_off_seconds());
    ASSERT_EQ(machine.step(E::BackOffEnded), A::AskPortal);
  }
  // The wait doubles from 300 to 2400; the next doubling would be 4800 and is held at 3600, where
  // it stays.
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{300, 600, 1200, 2400, 3600, 3600}));
  // The last round ended with the portal being asked, so it can grant now. That hold is what
  // resets the wait: losing it starts again at 300, where another failure in a row would have
  // given 3600.
  machine.step(E::PortalTaken);
  machine.step(E::HolderVanished);
  EXPECT_EQ(machine.back_off_seconds(), 300u);
}

}  // namespace
}  // namespace corvane::shell
