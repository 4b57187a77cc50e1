#pragma once
// The music players on the session bus as the page sees them: which there
// are, what each plays and what each allows. The shell's bus client feeds it
// what the bus says (names appearing and leaving, property values and their
// changes, as JSON); it answers the page's events. No bus here, so every rule
// about what the page may see (which names are players, what metadata passes)
// is tested without one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::bridge {

// Bounds on what a player may hand the page.
inline constexpr std::size_t kPlayerTextBytes = 512;  // a title, an album, an artist, an identity
inline constexpr std::size_t kPlayerArtists = 16;
inline constexpr std::size_t kPlayerUrlBytes = 2048;

// One player, by its well-known name on the bus.
struct PlayerState {
  std::string id;     // "org.mpris.MediaPlayer2.<something>"
  std::string owner;  // the unique name that holds it (":1.42")
  std::string identity;
  std::string desktop_entry;
  std::string status = "Stopped";  // Playing, Paused or Stopped
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  std::string art_url;   // file:// or https:// only
  std::string track_id;  // the object path SetPosition needs
  std::int64_t length_us = 0;
  std::int64_t position_us = 0;
  std::int64_t position_at_ms = 0;  // wall-clock time the position was read
  std::optional<double> volume;     // none: the player has no volume
  std::optional<bool> shuffle;      // none: the player has no shuffle
  bool can_control = false;
  bool can_play = false;
  bool can_pause = false;
  bool can_go_next = false;
  bool can_go_previous = false;
  bool can_seek = false;
  bool ready = false;  // both interfaces read; only then the page hears of it
};

// The state's JSON for the page (no owner, no track id: those stay native).
nlohmann::json player_json(const PlayerState& player);

// A text from a player as the page gets it: valid UTF-8 without control
// characters, at most `max_bytes` long (cut at a character's end).
std::string player_text(std::string_view text, std::size_t max_bytes = kPlayerTextBytes);

// The art URL, when it is one the page may show (file:// or https://).
std::string player_art_url(std::string_view url);

// The script that hands `event` to the page as the event `corvane:players`.
// The detail is a JSON literal, ASCII only with every text escaped, so nothing
// a player sends can end it early.
std::string player_event_script(const nlohmann::json& event);

// What a change asks of the caller besides telling the page.
struct PlayerChange {
  std::vector<nlohmann::json> events;  // for the page, in order
  bool read_position = false;          // the position may have moved: read it again
};

class PlayerList {
 public:
  // `own_owner`: this process's unique name on the bus, whose names are never players.
  explicit PlayerList(std::string own_owner = {}) : own_owner_(std::move(own_owner)) {}

  void set_own_owner(std::string owner) { own_owner_ = std::move(owner); }

  // Whether a well-known name is a player the page may be offered: the MPRIS
  // name space, and not this application (nor another copy of it).
  static bool is_player_name(std::string_view name);

  // `name` is now held by `owner`. True when it is a new player whose
  // properties the caller should read (then loaded()).
  bool appeared(const std::string& name, const std::string& owner);

  // `name` has left the bus (or changed hands): the page's 'gone' event when
  // it had been told of the player.
  std::optional<nlohmann::json> left(const std::string& name);

  // Both interfaces' properties were read (GetAll's answers as JSON objects):
  // the page's 'added' event. Nothing when the player left or changed hands meanwhile.
  std::optional<nlohmann::json> loaded(const std::string& name, const std::string& owner, const nlohmann::json& root,
                                       const nlohmann::json& player, std::int64_t now_ms);

  // PropertiesChanged from `owner` for `interface`: a 'changed' event for each
  // told player of that owner whose state it changed.
  PlayerChange changed(const std::string& owner, std::string_view interface, const nlohmann::json& properties,
                       std::int64_t now_ms);

  // Seeked from `owner`: a 'seeked' event per told player of that owner.
  std::vector<nlohmann::json> seeked(const std::string& owner, std::int64_t position_us, std::int64_t now_ms);

  // The players the page may know of, by name.
  nlohmann::json snapshot() const;

  const PlayerState* find(const std::string& name) const;
  // Names not yet read (appeared, not loaded).
  std::size_t loading() const;
  const std::map<std::string, PlayerState>& players() const { return players_; }

 private:
  std::string own_owner_;
  std::map<std::string, PlayerState> players_;
};

// Player interface names.
inline constexpr std::string_view kMprisRootInterface = "org.mpris.MediaPlayer2";
inline constexpr std::string_view kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

}  // namespace corvane::bridge
