#pragma once
// The routine as a media player on the session bus (MPRIS 2), so a headset's
// button, the keyboard's media keys and the desktop's media controls (lock
// screen included) drive the interval timer.
#include <string>

#include <nlohmann/json.hpp>

using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

// Publishes the player "org.mpris.MediaPlayer2.com.corvane.app" (or, when
// another instance holds that name, "….instance<pid>") for `window`, whose web
// view gets the desktop's requests as the page event
// `corvane:media` ({ detail: { action } }, action one of playpause, play,
// pause, stop, next, previous). Without a session bus nothing happens.
// Main thread only.
void start_media_player(GtkWidget* window, GtkWidget* view);

// The routine's state as the page sees it (the bridge command
// `set_media_state`); every property that changed is announced with
// PropertiesChanged, a jump of the position with Seeked. Answers an error text
// for a state that is not an object of the expected members.
std::string set_media_state(const nlohmann::json& state);

// The page is gone (its process ended): the player says "Stopped" with no
// track until a page gives its state again.
void forget_media_state();

// Leaves the bus (the window closed).
void stop_media_player();

}  // namespace corvane::shell
