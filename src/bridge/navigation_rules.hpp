#pragma once
#include <string_view>

namespace corvane::bridge {

// Whether `uri` is the page's origin, corvane://app, or a path, query or
// fragment under it ("corvane://app.evil/" and "corvane://app:1/" are not).
bool inside_app(std::string_view uri);

// The main frame shows the page and nothing else; a driver starts its sessions
// on about:blank, so under automation it may go there too.
bool main_frame_may_show(std::string_view uri, bool automation);

// Frames inside the page (the playback SDK's frame of its own origin among them)
// may load web documents; no frame loads local files or other schemes.
bool frame_may_load(std::string_view uri, bool automation);

}  // namespace corvane::bridge
