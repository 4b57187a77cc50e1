#pragma once
#include <string_view>

namespace corvane::bridge {

// The main frame shows the page (its origin or anything under it, see
// inside_app_origin) and nothing else; a driver starts its sessions
// on about:blank, so under automation it may go there too.
bool main_frame_may_show(std::string_view uri, bool automation);

// Frames inside the page (the playback SDK's frame of its own origin among them)
// may load web documents; no frame loads local files or other schemes.
bool frame_may_load(std::string_view uri, bool automation);

}  // namespace corvane::bridge
