#pragma once
// The music players on the session bus (MPRIS 2 clients' side): the other
// programs that play music, listed, followed and driven for the page.
//
// Nothing happens until the page first asks (after its first drawing): then
// the client connects, lists the players, and from then on tells the page of
// every change as the event `corvane:players` ({ detail: { type, player } },
// type one of added, changed, seeked, gone). Every bus call is asynchronous
// and bounded; this process's own player is never listed.
#include "bridge/commands.hpp"

namespace corvane::shell {

class Shell;

// One request of the page (players_list, player_command, player_set). Called
// on a worker thread: the work is done on the main thread, and the answer is
// awaited here for a few seconds at most.
bridge::Result answer_player_request(Shell& shell, const bridge::PlayerRequest& request);

// Leaves the bus: calls in flight are cancelled, requests still waiting are
// answered. Main thread, once the window has closed.
void stop_players();

}  // namespace corvane::shell
