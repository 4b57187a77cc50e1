/*
 * Keeps one state per player name and turns what the bus reports into events for the page. A name
 * enters through appeared(), becomes ready when loaded() applies both interfaces' properties, and
 * leaves through left(); the page gets events about ready players alone. Changes and seeks arrive
 * under the owner's unique name, so changed() and seeked() walk the map and may touch several
 * names. Property values are checked, bounded or clamped as they are stored, so player_json can
 * copy the state out as it is. Nothing here locks, so calls must come one at a time.
 */
#include "bridge/player_list.hpp"

#include <cmath>
#include <limits>

#include "support/utf8.hpp"

namespace corvane::bridge {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kMprisPrefix = "org.mpris.MediaPlayer2.";
// This application's own player, under its plain name or an instance's.
constexpr std::string_view kOwnPlayer = "org.mpris.MediaPlayer2.com.corvane.app";

// Gives null both for a missing key and for a value that is no object. The pointer leads into
// `object` and lasts no longer than it.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A missing key or a value of another type leaves `into` as it was. Partial updates rely on this:
// they carry just the properties that changed.
void take_text(const Json& object, std::string_view key, std::string& into, std::size_t max_bytes = kPlayerTextBytes) {
  if (const Json* value = member(object, key); value != nullptr && value->is_string()) {
    into = player_text(value->get_ref<const std::string&>(), max_bytes);
  }
}

void take_bool(const Json& object, std::string_view key, bool& into) {
  if (const Json* value = member(object, key); value != nullptr && value->is_boolean()) into = value->get<bool>();
}

// A whole number of microseconds, whatever integer or floating type the player sent.
std::optional<std::int64_t> microseconds(const Json& value) {
  // The unsigned case comes first because is_number_integer() is true for unsigned values as well.
  // Values too large for int64 are capped at its maximum.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return std::max<std::int64_t>(0, value.get<std::int64_t>());
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // Infinity becomes 0 here, not the maximum.
    if (!std::isfinite(v) || v < 0) return 0;
    // 2^63 is about 9.223e18, so stopping at 9.2e18 keeps the cast below in range. The cast drops
    // the fraction: 1500.9 becomes 1500.
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

// A new track's metadata replaces the old one whole: a key it lacks is empty.
void take_metadata(const Json& metadata, PlayerState& p) {
  // Metadata that is no object leaves the previous track in place.
  if (!metadata.is_object()) return;
  p.title.clear();
  p.album.clear();
  p.art_url.clear();
  p.track_id.clear();
  p.artists.clear();
  p.length_us = 0;
  take_text(metadata, "xesam:title", p.title);
  take_text(metadata, "xesam:album", p.album);
  take_text(metadata, "mpris:trackid", p.track_id, kPlayerUrlBytes);
  if (const Json* url = member(metadata, "mpris:artUrl"); url != nullptr && url->is_string()) {
    p.art_url = player_art_url(url->get_ref<const std::string&>());
  }
  if (const Json* length = member(metadata, "mpris:length"); length != nullptr) {
    // A length that is no number becomes 0, which player_refusal takes as unknown.
    p.length_us = microseconds(*length).value_or(0);
  }
  // A list of names, as MPRIS has it; some players send one text.
  if (const Json* artists = member(metadata, "xesam:artist"); artists != nullptr) {
    if (artists->is_string()) {
      p.artists.push_back(player_text(artists->get_ref<const std::string&>()));
    } else if (artists->is_array()) {
      for (const Json& artist : *artists) {
        // The cap counts names stored, so entries that are not strings use up no place.
        if (p.artists.size() == kPlayerArtists) break;
        if (artist.is_string()) p.artists.push_back(player_text(artist.get_ref<const std::string&>()));
      }
    }
  }
}

void apply_root(const Json& properties, PlayerState& p) {
  take_text(properties, "Identity", p.identity);
  take_text(properties, "DesktopEntry", p.desktop_entry);
}

void apply_player(const Json& properties, PlayerState& p, std::int64_t now_ms) {
  if (const Json* status = member(properties, "PlaybackStatus"); status != nullptr && status->is_string()) {
    const auto& text = status->get_ref<const std::string&>();
    // Any other status text is ignored and the last known one stays.
    if (text == "Playing" || text == "Paused" || text == "Stopped") p.status = text;
  }
  if (const Json* metadata = member(properties, "Metadata"); metadata != nullptr) take_metadata(*metadata, p);
  if (const Json* position = member(properties, "Position"); position != nullptr) {
    // Position and time change together, so position_at_ms keeps telling how old position_us is.
    if (auto us = microseconds(*position)) {
      p.position_us = *us;
      p.position_at_ms = now_ms;
    }
  }
  if (const Json* volume = member(properties, "Volume"); volume != nullptr && volume->is_number()) {
    const double v = volume->get<double>();
    // Negative volumes become 0, but there is no upper limit: a player reporting 1.5 keeps 1.5.
    if (std::isfinite(v)) p.volume = std::max(0.0, v);
  }
  if (const Json* shuffle = member(properties, "Shuffle"); shuffle != nullptr && shuffle->is_boolean()) {
    p.shuffle = shuffle->get<bool>();
  }
  take_bool(properties, "CanControl", p.can_control);
  take_bool(properties, "CanPlay", p.can_play);
  take_bool(properties, "CanPause", p.can_pause);
  take_bool(properties, "CanGoNext", p.can_go_next);
  take_bool(properties, "CanGoPrevious", p.can_go_previous);
  take_bool(properties, "CanSeek", p.can_seek);
}

Json event(std::string_view type, Json player) { return Json{{"type", type}, {"player", std::move(player)}}; }

}  // namespace

std::string player_text(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8_at(text, at);
    at += step.length;
    char32_t c = step.code_point;
    // Control characters (a line break in a title, say) become spaces.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) c = U' ';
    std::string piece;
    append_utf8(piece, c);
    // A character that does not fit whole ends the text: with a limit of 4 bytes, "abcé" gives
    // "abc", since "é" takes two.
    if (out.size() + piece.size() > max_bytes) break;
    out += piece;
  }
  return out;
}

std::string player_art_url(std::string_view url) {
  // A URL that is too long is dropped, not cut, because a shortened one would point somewhere
  // else.
  if (url.size() > kPlayerUrlBytes || !is_valid_utf8(url)) return {};
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
  }
  if (url.starts_with("file:///") || (url.starts_with("https://") && url.size() > 8)) return std::string(url);
  return {};
}

Json player_json(const PlayerState& p) {
  // A missing value becomes null, so the page can tell "no volume" from volume 0 and "no shuffle"
  // from shuffle off.
  auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  return Json{
      {"id", p.id},
      {"identity", p.identity},
      {"desktopEntry", p.desktop_entry},
      {"status", p.status},
      {"title", p.title},
      {"artists", p.artists},
      {"album", p.album},
      {"artUrl", p.art_url},
      {"lengthUs", p.length_us},
      {"positionUs", p.position_us},
      {"positionAtMs", p.position_at_ms},
      {"volume", optional(p.volume)},
      {"shuffle", optional(p.shuffle)},
      {"canControl", p.can_control},
      {"canPlay", p.can_play},
      {"canPause", p.can_pause},
      {"canGoNext", p.can_go_next},
      {"canGoPrevious", p.can_go_previous},
      {"canSeek", p.can_seek},
  };
}

// The `replace` handler matters because a player's id is stored without passing player_text: on
// invalid UTF-8, dump() would otherwise throw.
std::string player_event_script(const Json& event) {
  return "window.dispatchEvent(new CustomEvent('corvane:players',{detail:" +
         event.dump(-1, ' ', true, Json::error_handler_t::replace) + "}))";
}

bool PlayerList::is_player_name(std::string_view name) {
  // Something must follow the prefix. For the own-name test below, a further ".two" marks another
  // copy and is refused, while "com.corvane.apple" is a different name and passes.
  if (!name.starts_with(kMprisPrefix) || name.size() == kMprisPrefix.size()) return false;
  // Another copy of this application is a routine, not music: driving it
  // would be one routine's commands coming back to another as media keys.
  if (name == kOwnPlayer || (name.starts_with(kOwnPlayer) && name[kOwnPlayer.size()] == '.')) return false;
  return true;
}

bool PlayerList::appeared(const std::string& name, const std::string& owner) {
  if (!is_player_name(name) || owner.empty()) return false;
  // This process's own names (its media player) are never offered, whatever they are called.
  if (!own_owner_.empty() && owner == own_owner_) return false;
  // A repeat for the same owner must not reset a state already loaded. A new owner replaces the
  // entry with an unready one, and no 'gone' event comes from here, so left() has to be called
  // first if the page knew the old player.
  if (const auto found = players_.find(name); found != players_.end() && found->second.owner == owner) return false;
  PlayerState player;
  player.id = name;
  player.owner = owner;
  players_.insert_or_assign(name, std::move(player));
  return true;
}

std::optional<Json> PlayerList::left(const std::string& name) {
  const auto found = players_.find(name);
  if (found == players_.end()) return std::nullopt;
  // Read before the erase, which destroys the entry.
  const bool told = found->second.ready;
  players_.erase(found);
  if (!told) return std::nullopt;
  return event("gone", Json{{"id", name}});
}

std::optional<Json> PlayerList::loaded(const std::string& name, const std::string& owner, const Json& root,
                                       const Json& player, std::int64_t now_ms) {
  const auto found = players_.find(name);
  // Property reads can be answered late. If ":1.42" was asked and ":1.50" holds the name by now,
  // the old answer is dropped; a second answer for a ready player is dropped too.
  if (found == players_.end() || found->second.owner != owner || found->second.ready) return std::nullopt;
  PlayerState& p = found->second;
  apply_root(root, p);
  apply_player(player, p, now_ms);
  // Set even when the player sent no position, so that the default of 0 also carries a time.
  p.position_at_ms = now_ms;
  p.ready = true;
  return event("added", player_json(p));
}

PlayerChange PlayerList::changed(const std::string& owner, std::string_view interface, const Json& properties,
                                 std::int64_t now_ms) {
  PlayerChange change;
  if (!properties.is_object()) return change;
  const bool root = interface == kMprisRootInterface;
  if (!root && interface != kMprisPlayerInterface) return change;
  for (auto& [name, p] : players_) {
    if (p.owner != owner) continue;
    const Json before = player_json(p);
    // The track id is kept apart because player_json leaves it out, so comparing `before` and
    // `after` would not show that it changed.
    const std::string track_before = p.track_id;
    if (root) {
      apply_root(properties, p);
    } else {
      apply_player(properties, p, now_ms);
    }
    // An unread player still takes in the change, but the page hears nothing until loaded()
    // reports the whole state.
    if (!p.ready) continue;
    Json after = player_json(p);
    if (after != before) change.events.push_back(event("changed", std::move(after)));
    // MPRIS does not announce Position through PropertiesChanged, so a reported status or a new
    // track id asks the caller to read it. The status key is enough, even if its value is the
    // same.
    if (!root && (properties.contains("PlaybackStatus") || p.track_id != track_before)) change.read_position = true;
  }
  return change;
}

std::vector<Json> PlayerList::seeked(const std::string& owner, std::int64_t position_us, std::int64_t now_ms) {
  std::vector<Json> events;
  for (auto& [name, p] : players_) {
    if (p.owner != owner) continue;
    // The position is stored for unready players as well; they just yield no event.
    p.position_us = std::max<std::int64_t>(0, position_us);
    p.position_at_ms = now_ms;
    if (p.ready) events.push_back(event("seeked", player_json(p)));
  }
  return events;
}

Json PlayerList::snapshot() const {
  // Starts as an explicit array so that having no players gives [] and not null.
  Json list = Json::array();
  for (const auto& [name, p] : players_) {
    if (p.ready) list.push_back(player_json(p));
  }
  return list;
}

// Also finds players that are not ready, so callers must check that themselves, as player_refusal
// does. The pointer is valid until left() erases the name; appeared() with a new owner overwrites
// the state behind it.
const PlayerState* PlayerList::find(const std::string& name) const {
  const auto found = players_.find(name);
  return found == players_.end() ? nullptr : &found->second;
}

std::size_t PlayerList::loading() const {
  std::size_t count = 0;
  for (const auto& [name, p] : players_) count += p.ready ? 0 : 1;
  return count;
}

}  // namespace corvane::bridge
