// The music players as the page sees them: which bus names are offered, what
// a player's metadata may carry to the page, which changes become events, and
// the commands' arguments and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/commands.hpp"
#include "bridge/player_commands.hpp"
#include "bridge/player_list.hpp"

namespace corvane::bridge {
namespace {

// This same string comes back to the page as the player's "id" and goes out again as the "player"
// argument of the commands.
constexpr const char* kMpv = "org.mpris.MediaPlayer2.mpv";
// Playback properties count only under this interface. Identity is changed under
// org.mpris.MediaPlayer2, and the same Volume sent under any other name is ignored.
constexpr const char* kPlayerIface = "org.mpris.MediaPlayer2.Player";

Json root_properties() { return Json{{"Identity", "mpv Media Player"}, {"DesktopEntry", "mpv"}}; }

// A paused player that can play, pause and seek but has no next or previous track. Later tests
// lean on these values: the length of 60000000 lets a seek to 60000000 pass and refuses 60000001,
// and CanGoNext being false gives the refusal for "next" without any edit.
Json player_properties() {
  return Json{{"PlaybackStatus", "Paused"},
              {"Metadata",
               {{"mpris:trackid", "/io/mpv/track/1"},
                {"xesam:title", "Tono"},
                {"xesam:artist", Json::array({"Ana", "Luz"})},
                {"xesam:album", "Pruebas"},
                {"mpris:length", 60000000},
                {"mpris:artUrl", "https://example.org/a.png"}}},
              {"Position", 1500000},
              {"Volume", 0.5},
              {"Shuffle", false},
              {"CanControl", true},
              {"CanPlay", true},
              {"CanPause", true},
              {"CanGoNext", false},
              {"CanGoPrevious", false},
              {"CanSeek", true}};
}

// A list holding mpv, read and told.
PlayerList list_with_mpv() {
  // The list's own unique name is :1.1, so mpv's :1.7 counts as another program.
  PlayerList list(":1.1");
  // appeared() has to come before loaded(): a reading for a name the list has not taken in gives
  // no event. These checks are EXPECT because ASSERT returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_TRUE(list.appeared(kMpv, ":1.7"));
  EXPECT_TRUE(list.loaded(kMpv, ":1.7", root_properties(), player_properties(), 1000));
  return list;
}

// The event a step gave; null, failing the test, when it gave none.
Json event_of(const std::optional<Json>& event) {
  EXPECT_TRUE(event.has_value()) << "an event";
  // value_or() rather than value(): a missing event marks the test as failed and goes on with null
  // instead of throwing.
  return event.value_or(Json());
}

TEST(PlayerNames, OnlyOtherProgramsMprisNames) {
  // Something must follow the prefix and its dot. Corvane's own name is left out both as it stands
  // and with a dotted suffix such as ".instance1234", but "com.corvane.application" stays in, so
  // the comparison has to end at a dot or at the end of the name, not at a bare prefix.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"org.mpris.MediaPlayer2.mpv", true},
      {"org.mpris.MediaPlayer2.vlc.instance4242", true},
      {"org.mpris.MediaPlayer2.com.corvane.application", true},  // only a prefix of this one's name
      {"org.mpris.MediaPlayer2.", false},
      {"org.mpris.MediaPlayer2", false},
      {"org.mpris.MediaPlayer3.mpv", false},
      {"org.freedesktop.Notifications", false},
      {":1.42", false},
      {"org.mpris.MediaPlayer2.com.corvane.app", false},
      {"org.mpris.MediaPlayer2.com.corvane.app.instance1234", false},
  };
  for (const auto& [name, offered] : cases) EXPECT_EQ(PlayerList::is_player_name(name), offered) << name;
}

TEST(PlayerList, NeverOffersThisProcesssOwnNamesWhateverTheyAreCalled) {
  PlayerList list(":1.1");
  // The owner decides here: this name would pass is_player_name(), but it belongs to :1.1, which
  // is the list's own connection.
  EXPECT_FALSE(list.appeared("org.mpris.MediaPlayer2.anything", ":1.1"));
  // An empty owner adds nothing, so the call on the next line is still the first appearance of
  // mpv.
  EXPECT_FALSE(list.appeared(kMpv, ""));
  EXPECT_TRUE(list.appeared(kMpv, ":1.7"));
  EXPECT_FALSE(list.appeared(kMpv, ":1.7")) << "the same owner again is no new player";
  // Refusing the name in appeared() is not enough by itself: a reading that arrives for it anyway
  // must not bring it in.
  EXPECT_FALSE(list.loaded("org.mpris.MediaPlayer2.anything", ":1.1", root_properties(), player_properties(), 0));
  // The unique name becomes known only once connected.
  PlayerList later;
  // An owner set later works like one given to the constructor, as long as it is set before the
  // names come in.
  later.set_own_owner(":1.9");
  EXPECT_FALSE(later.appeared(kMpv, ":1.9"));
}

TEST(PlayerList, AnnouncesAPlayerOnlyOnceReadAndGoneOnlyWhenTold) {
  PlayerList list(":1.1");
  ASSERT_TRUE(list.appeared(kMpv, ":1.7"));
  // A player that has appeared but not been read counts as loading and is left out of the
  // snapshot, so the page does not see half a player.
  EXPECT_EQ(list.loading(), 1U);
  EXPECT_EQ(list.snapshot(), Json::array());
  // Changes before the first reading are kept, not announced.
  EXPECT_TRUE(list.changed(":1.7", kPlayerIface, Json{{"Volume", 0.25}}, 0).events.empty());

  // This reading holds no Volume on purpose. The 0.25 expected below can then come only from the
  // change that arrived earlier, which shows that the reading is laid together with kept changes
  // instead of wiping them.
  const Json added = event_of(list.loaded(kMpv, ":1.7", root_properties(), Json{{"PlaybackStatus", "Playing"}}, 5000));
  EXPECT_EQ(added["type"], "added");
  const Json& p = added["player"];
  EXPECT_EQ(p["id"], kMpv);
  EXPECT_EQ(p["identity"], "mpv Media Player");
  EXPECT_EQ(p["desktopEntry"], "mpv");
  EXPECT_EQ(p["status"], "Playing");
  EXPECT_EQ(p["volume"], 0.25);
  EXPECT_EQ(p["shuffle"], nullptr) << "no Shuffle property: none, not false";
  // The time is the one handed to loaded(), 5000, not that of the earlier change, which was 0. The
  // page can count on from it while the player is playing.
  EXPECT_EQ(p["positionAtMs"], 5000);
  // The unique bus name stays on this side; the page knows a player by its well-known name alone.
  EXPECT_FALSE(p.contains("owner"));
  EXPECT_FALSE(list.loaded(kMpv, ":1.7", root_properties(), player_properties(), 0)) << "announced once";
  EXPECT_EQ(list.snapshot().size(), 1U);

  // A "gone" event carries the id and nothing else. The comparison is of the whole object, so an
  // extra key would fail it.
  EXPECT_EQ(event_of(list.left(kMpv)), (Json{{"type", "gone"}, {"player", {{"id", kMpv}}}}));
  // The first left() has already forgotten the player, so a second one has nothing to tell.
  EXPECT_FALSE(list.left(kMpv));

  // Leaving before it was read: the page never hears of it, and the late reading is dropped.
  ASSERT_TRUE(list.appeared(kMpv, ":1.8"));
  // False here means no event, not that the call failed: the player is dropped, as the refused
  // reading on the next line shows.
  EXPECT_FALSE(list.left(kMpv));
  EXPECT_FALSE(list.loaded(kMpv, ":1.8", root_properties(), player_properties(), 0));
  // Changing hands while read: the reading of the old owner is not the new one's.
  ASSERT_TRUE(list.appeared(kMpv, ":1.8"));
  // The same name under another owner counts as a new player, unlike the same owner again, and its
  // reading starts over.
  ASSERT_TRUE(list.appeared(kMpv, ":1.9"));
  // A reading is matched by name and owner together. Without the owner, a slow answer from :1.8
  // would be shown as the state of :1.9.
  EXPECT_FALSE(list.loaded(kMpv, ":1.8", root_properties(), player_properties(), 0));
  EXPECT_TRUE(list.loaded(kMpv, ":1.9", root_properties(), player_properties(), 0));
}

TEST(PlayerList, TurnsPropertyChangesIntoEvents) {
  // One list serves the whole table, so the rows depend on their order: "the same status again"
  // gives no event only because the row before it set Playing, and the repeated metadata only
  // because track 2 was set just above. A new row can change what later rows and the final
  // snapshot expect.
  PlayerList list = list_with_mpv();
  struct Case {
    const char* what;
    const char* owner;
    const char* interface;
    Json properties;
    std::size_t events;
    // Whether the caller should now ask the player for its position. In these rows a
    // PlaybackStatus asks for it even when it is repeated or unknown, while Metadata asks only
    // when it differs from what is held.
    bool read_position;
  };
  const std::vector<Case> cases = {
      {"a status change: the position is read again", ":1.7", kPlayerIface, {{"PlaybackStatus", "Playing"}}, 1, true},
      {"the same status again", ":1.7", kPlayerIface, {{"PlaybackStatus", "Playing"}}, 0, true},
      {"an unknown status is ignored", ":1.7", kPlayerIface, {{"PlaybackStatus", "Spinning"}}, 0, true},
      {"volume", ":1.7", kPlayerIface, {{"Volume", 0.75}}, 1, false},
      {"a volume of the wrong type", ":1.7", kPlayerIface, {{"Volume", "loud"}}, 0, false},
      {"identity", ":1.7", "org.mpris.MediaPlayer2", {{"Identity", "mpv"}}, 1, false},
      {"another owner", ":1.8", kPlayerIface, {{"Volume", 0.1}}, 0, false},
      {"another interface", ":1.7", "org.example.Other", {{"Volume", 0.1}}, 0, false},
      {"not an object", ":1.7", kPlayerIface, Json::array({1}), 0, false},
      {"a new track: the position is read again",
       ":1.7",
       kPlayerIface,
       {{"Metadata", {{"mpris:trackid", "/io/mpv/track/2"}, {"xesam:title", "Otro"}}}},
       1,
       true},
      {"the same metadata again",
       ":1.7",
       kPlayerIface,
       {{"Metadata", {{"mpris:trackid", "/io/mpv/track/2"}, {"xesam:title", "Otro"}}}},
       0,
       false},
  };
  for (const Case& c : cases) {
    // The event count and the position flag are separate answers: a repeated status gives no event
    // but still asks for the position, and a new volume does the opposite.
    auto change = list.changed(c.owner, c.interface, c.properties, 2000);
    EXPECT_EQ(change.events.size(), c.events) << c.what;
    EXPECT_EQ(change.read_position, c.read_position) << c.what;
    for (const Json& event : change.events) EXPECT_EQ(event["type"], "changed") << c.what;
  }
  // The snapshot shows what the ignored rows left alone: the volume is 0.75 from the accepted
  // change, not 0.1 from the other owner or the other interface.
  const Json p = list.snapshot().at(0);
  EXPECT_EQ(p["status"], "Playing");
  EXPECT_EQ(p["volume"], 0.75);
  EXPECT_EQ(p["identity"], "mpv");
  // A new track's metadata replaces the old whole: no album, artists, length or art left over.
  EXPECT_EQ(p["title"], "Otro");
  EXPECT_EQ(p["album"], "");
  EXPECT_EQ(p["artists"], Json::array());
  EXPECT_EQ(p["lengthUs"], 0);
  EXPECT_EQ(p["artUrl"], "");
  // The track id is checked on the stored state, since a seek is refused when the player has no
  // current track.
  EXPECT_EQ(list.find(kMpv)->track_id, "/io/mpv/track/2");

  // A position that has been read comes in through changed() like any other property, stamped with
  // the time given here. If it set read_position again, each answer would bring the next question
  // without end.
  auto position = list.changed(":1.7", kPlayerIface, Json{{"Position", 42000000}}, 3000);
  ASSERT_EQ(position.events.size(), 1U);
  EXPECT_EQ(position.events[0]["player"]["positionUs"], 42000000);
  EXPECT_EQ(position.events[0]["player"]["positionAtMs"], 3000);
  EXPECT_FALSE(position.read_position) << "reading the position never asks for it again";

  // A seek has its own event type, so the page can tell a jump from an ordinary change. It is
  // found by owner too, which is why :1.8 below gets an empty list.
  auto seeked = list.seeked(":1.7", 7000000, 4000);
  ASSERT_EQ(seeked.size(), 1U);
  EXPECT_EQ(seeked[0]["type"], "seeked");
  EXPECT_EQ(seeked[0]["player"]["positionUs"], 7000000);
  EXPECT_TRUE(list.seeked(":1.8", 1, 4000).empty());
}

TEST(PlayerList, OneOwnerWithTwoNamesChangesBoth) {
  PlayerList list(":1.1");
  // Both names are held by :1.5. A change is reported by owner, not by name, so it has to reach
  // each player of that owner: the volume goes from 0.5 to 0.9 in both and gives two events.
  for (const char* name : {"org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b"}) {
    ASSERT_TRUE(list.appeared(name, ":1.5"));
    ASSERT_TRUE(list.loaded(name, ":1.5", root_properties(), player_properties(), 0));
  }
  EXPECT_EQ(list.changed(":1.5", kPlayerIface, Json{{"Volume", 0.9}}, 0).events.size(), 2U);
}

TEST(PlayerMetadata, ReachesThePageBoundedAndChecked) {
  // The text is kPlayerTextBytes + 1 bytes long, because ñ takes two. A plain cut at the bound
  // would keep its first byte only and leave ill-formed UTF-8, so the whole character goes and
  // kPlayerTextBytes - 1 bytes remain.
  const std::string long_title = std::string(kPlayerTextBytes - 1, 'a') + "\xc3\xb1";  // ñ would end past the bound
  // Forty must stay above kPlayerArtists, or the row that uses this list no longer shows a cut.
  const std::vector<std::string> many(40, "x");
  struct Case {
    const char* what;
    Json metadata;
    const char* key;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"a line break", {{"xesam:title", "uno\ndos"}}, "title", "uno dos"},
      {"cut at a character's end", {{"xesam:title", long_title}}, "title", std::string(kPlayerTextBytes - 1, 'a')},
      {"ill-formed UTF-8", {{"xesam:title", "a\xff"}}, "title", "a\xef\xbf\xbd"},
      {"a title that is no text", {{"xesam:title", 12}}, "title", ""},
      {"one artist as a text", {{"xesam:artist", "Ana"}}, "artists", Json::array({"Ana"})},
      {"artists that are no text skipped",
       {{"xesam:artist", Json::array({"Ana", 3, "Luz"})}},
       "artists",
       Json::array({"Ana", "Luz"})},
      {"at most so many artists",
       {{"xesam:artist", many}},
       "artists",
       Json(std::vector<std::string>(kPlayerArtists, "x"))},
      {"a length as unsigned", {{"mpris:length", std::uint64_t{90000000}}}, "lengthUs", 90000000},
      {"a length as floating point", {{"mpris:length", 1.5e6}}, "lengthUs", 1500000},
      {"a negative length", {{"mpris:length", -5}}, "lengthUs", 0},
      {"a length that is no number", {{"mpris:length", "long"}}, "lengthUs", 0},
      {"art over https", {{"mpris:artUrl", "https://example.org/c.jpg"}}, "artUrl", "https://example.org/c.jpg"},
      {"art in a file", {{"mpris:artUrl", "file:///tmp/c.jpg"}}, "artUrl", "file:///tmp/c.jpg"},
      {"art over http", {{"mpris:artUrl", "http://example.org/c.jpg"}}, "artUrl", ""},
      {"art as script", {{"mpris:artUrl", "javascript:alert(1)"}}, "artUrl", ""},
      {"art as data", {{"mpris:artUrl", "data:image/png;base64,AAAA"}}, "artUrl", ""},
      {"art with a space", {{"mpris:artUrl", "https://example.org/a b.png"}}, "artUrl", ""},
      {"a file URL with a host", {{"mpris:artUrl", "file://host/c.jpg"}}, "artUrl", ""},
      {"art too long", {{"mpris:artUrl", "https://e.org/" + std::string(kPlayerUrlBytes, 'a')}}, "artUrl", ""},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh list, so a value cannot be left over from the row before.
    PlayerList list(":1.1");
    ASSERT_TRUE(list.appeared(kMpv, ":1.7"));
    const Json added = event_of(list.loaded(kMpv, ":1.7", root_properties(), Json{{"Metadata", c.metadata}}, 0));
    EXPECT_EQ(added["player"][c.key], c.expected) << c.what;
  }
}

TEST(PlayerEvents, NoTextFromAPlayerEndsTheScriptsLiteral) {
  PlayerList list(":1.1");
  ASSERT_TRUE(list.appeared(kMpv, ":1.7"));
  // This holds what could end a quoted literal, the call around it or a script element, then
  // U+2028, U+2029 spelled as its UTF-8 bytes, and a backslash right at the end, where it would
  // swallow a closing quote.
  const std::string hostile = "'}));alert(1);//\"</script>\u2028\xe2\x80\xa9\\";
  const Json added =
      event_of(list.loaded(kMpv, ":1.7", Json{{"Identity", hostile}},
                           Json{{"Metadata", {{"xesam:title", hostile}, {"xesam:album", "caf\xc3\xa9"}}}}, 0));
  // event_of() only notes a failure and goes on, so stop here before a null event is turned into a
  // script.
  ASSERT_FALSE(added.is_null());
  const std::string script = player_event_script(added);
  const std::string head = "window.dispatchEvent(new CustomEvent('corvane:players',{detail:";
  const std::string tail = "}))";
  ASSERT_TRUE(script.starts_with(head));
  ASSERT_TRUE(script.ends_with(tail));
  // What is left between the fixed head and tail must be the event's JSON and nothing more. The
  // two starts_with and ends_with checks come first because this cut relies on them.
  const std::string literal = script.substr(head.size(), script.size() - head.size() - tail.size());
  // The byte is taken as unsigned char because plain char may be signed: 0xc3 would then be
  // negative and pass the comparison.
  for (const unsigned char c : literal) EXPECT_LT(c, 0x80) << "only ASCII: no line separators in the literal";
  // Escaping may change only the spelling: parsed again, the literal gives the same event, with é
  // and both line separators back in place.
  EXPECT_EQ(Json::parse(literal), added);
  EXPECT_EQ(added["player"]["title"], hostile);
  EXPECT_EQ(added["player"]["identity"], hostile);
}

TEST(PlayerCommands, DecodeTheirArguments) {
  struct Case {
    const char* name;
    Json args;
    // Matched as a part of the message, so a row can give just the telling words, such as "0 or
    // more".
    std::string error;  // empty: decoded
    PlayerAction action = PlayerAction::List;
  };
  // In player_set the one value that is present picks the action, so none and two are both
  // refused. Types are strict: a volume may be the integer 0 but not 1.5 or a text, shuffle must
  // be a real boolean and not 1, and positionUs must be a whole number, so 1.5 fails like -1.
  const std::vector<Case> cases = {
      {"players_list", Json::object(), "", PlayerAction::List},
      {"player_command", {{"player", kMpv}, {"action", "playpause"}}, "", PlayerAction::PlayPause},
      {"player_command", {{"player", kMpv}, {"action", "next"}}, "", PlayerAction::Next},
      {"player_command", {{"player", kMpv}, {"action", "stop"}}, "expected play, pause, playpause, next or previous"},
      {"player_command", {{"action", "play"}}, "missing required key player"},
      {"player_set", {{"player", kMpv}, {"volume", 0.3}}, "", PlayerAction::SetVolume},
      {"player_set", {{"player", kMpv}, {"volume", 0}}, "", PlayerAction::SetVolume},
      {"player_set", {{"player", kMpv}, {"volume", 1.5}}, "expected a number from 0 to 1"},
      {"player_set", {{"player", kMpv}, {"volume", "half"}}, "expected a number from 0 to 1"},
      {"player_set", {{"player", kMpv}, {"shuffle", true}}, "", PlayerAction::SetShuffle},
      {"player_set", {{"player", kMpv}, {"shuffle", 1}}, "expected a boolean"},
      {"player_set", {{"player", kMpv}, {"positionUs", 5000000}}, "", PlayerAction::SetPosition},
      {"player_set", {{"player", kMpv}, {"positionUs", -1}}, "0 or more"},
      {"player_set", {{"player", kMpv}, {"positionUs", 1.5}}, "0 or more"},
      {"player_set", {{"player", kMpv}, {"volume", 0.3}, {"shuffle", true}}, "exactly one of"},
      {"player_set", {{"player", kMpv}}, "exactly one of"},
  };
  for (const Case& c : cases) {
    auto request = player_request(Call{c.name, c.args});
    const std::string label = std::string(c.name) + " " + c.args.dump();
    if (c.error.empty()) {
      // ASSERT, not EXPECT: the next line reads through request, which holds no value when
      // decoding failed.
      ASSERT_TRUE(request) << label << ": " << request.error();
      EXPECT_EQ(request->action, c.action) << label;
    } else {
      ASSERT_FALSE(request) << label;
      EXPECT_NE(request.error().find(c.error), std::string::npos) << label << ": " << request.error();
    }
  }
  auto volume = player_request(Call{"player_set", Json{{"player", kMpv}, {"volume", 0.3}}});
  EXPECT_EQ(volume->player, kMpv);
  EXPECT_DOUBLE_EQ(volume->volume, 0.3);
  // A call without JSON arguments is refused rather than read as an empty object.
  EXPECT_FALSE(player_request(Call{"player_command", std::nullopt})) << "a bytes payload";
}

TEST(PlayerCommands, RefuseWhatThePlayerSaysItCannotDo) {
  PlayerList list = list_with_mpv();
  // A copy of the player's state, so the edits below do not reach the list.
  const PlayerState mpv = *list.find(kMpv);
  // Takes a fresh copy of mpv's state, applies one edit and returns it. Each altered row then
  // differs from a working player in one thing, and its refusal has a single cause.
  auto with = [&](auto change) {
    PlayerState p = mpv;
    change(p);
    return p;
  };
  struct Case {
    const char* what;
    PlayerRequest request;
    PlayerState player;
    std::string refusal;  // empty: sent
  };
  // Play/pause needs both abilities, so losing can_pause refuses it although can_play still holds.
  // A volume or shuffle the player does not have is refused as read-only, the same as one it may
  // not control. The track's end itself is allowed: 60000000 passes and 60000001 does not. A
  // player not yet read is answered as gone even though its can_play is true, so readiness goes
  // before abilities.
  const std::vector<Case> cases = {
      {"play", {.action = PlayerAction::Play}, mpv, ""},
      {"cannot play",
       {.action = PlayerAction::Play},
       with([](PlayerState& p) { p.can_play = false; }),
       "call refused: the player cannot play now"},
      {"playpause needs pause",
       {.action = PlayerAction::PlayPause},
       with([](PlayerState& p) { p.can_pause = false; }),
       "call refused: the player cannot pause now"},
      {"no next", {.action = PlayerAction::Next}, mpv, "call refused: the player cannot go to the next track now"},
      {"volume", {.action = PlayerAction::SetVolume, .volume = 0.2}, mpv, ""},
      {"volume of a player it may not control",
       {.action = PlayerAction::SetVolume},
       with([](PlayerState& p) { p.can_control = false; }),
       "read-only property: Volume"},
      {"no volume at all",
       {.action = PlayerAction::SetVolume},
       with([](PlayerState& p) { p.volume.reset(); }),
       "read-only property: Volume"},
      {"shuffle", {.action = PlayerAction::SetShuffle, .shuffle = true}, mpv, ""},
      {"no shuffle at all",
       {.action = PlayerAction::SetShuffle},
       with([](PlayerState& p) { p.shuffle.reset(); }),
       "read-only property: Shuffle"},
      {"seek", {.action = PlayerAction::SetPosition, .position_us = 60000000}, mpv, ""},
      {"seek past the end",
       {.action = PlayerAction::SetPosition, .position_us = 60000001},
       mpv,
       "call refused: the position is past the track's end"},
      {"cannot seek",
       {.action = PlayerAction::SetPosition},
       with([](PlayerState& p) { p.can_seek = false; }),
       "call refused: the player cannot seek now"},
      {"no track",
       {.action = PlayerAction::SetPosition},
       with([](PlayerState& p) { p.track_id = "/org/mpris/MediaPlayer2/TrackList/NoTrack"; }),
       "call refused: the player has no current track"},
      {"not yet read", {.action = PlayerAction::Play}, with([](PlayerState& p) { p.ready = false; }), "player gone"},
  };
  for (const Case& c : cases) {
    // No value means the request may be sent; value_or() turns that into the empty text used in
    // the table.
    auto refusal = player_refusal(c.request, &c.player);
    EXPECT_EQ(refusal.value_or(""), c.refusal) << c.what;
  }
  // A null player is one the list does not hold. Commands aimed at a player are refused, while
  // List names no player and passes.
  EXPECT_EQ(player_refusal({.action = PlayerAction::Pause}, nullptr), "player gone");
  EXPECT_EQ(player_refusal({.action = PlayerAction::List}, nullptr), std::nullopt);
}

TEST(PlayerCommands, GoThroughTheTableToTheShellOnAWorker) {
  // Declared before app, because the handler below keeps a reference to it.
  std::vector<PlayerRequest> seen;
  AppHandle app;
  // Stands in for the shell: it notes each request, answers List with an empty array and fails the
  // rest. The results are not looked at; what counts is when and with what it is called.
  app.players = [&seen](const PlayerRequest& request) -> Result {
    seen.push_back(request);
    if (request.action == PlayerAction::List) return Json::array();
    return std::unexpected(std::string(kPlayerGone));
  };
  const std::vector<std::pair<std::string, Json>> calls = {
      {"players_list", Json::object()},
      {"player_command", {{"player", kMpv}, {"action", "pause"}}},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto outcome = dispatch(Call{calls[i].first, calls[i].second}, app);
    // dispatch() answers with either a Result, ready now, or a Deferred, work to be run elsewhere.
    // Anything that may wait for the bus has to be the second.
    auto* deferred = std::get_if<Deferred>(&outcome);
    ASSERT_NE(deferred, nullptr) << calls[i].first << " waits for the bus off the main thread";
    // Each earlier round added one request when it ran, so the count before this run equals i: 0,
    // then 1. A higher count would mean dispatch() had called the shell itself.
    EXPECT_EQ(seen.size(), i) << "nothing reaches the shell before the worker runs";
    (void)deferred->run();
  }
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[1].action, PlayerAction::Pause);
  EXPECT_EQ(seen[1].player, kMpv);

  // Arguments are checked at once, on the main thread.
  auto bad = dispatch(Call{"player_command", Json{{"player", kMpv}, {"action", "eject"}}}, app);
  // "eject" fails while decoding, so the answer is a Result holding an error and no worker is
  // needed.
  ASSERT_NE(std::get_if<Result>(&bad), nullptr);
  EXPECT_FALSE(std::get<Result>(bad));

  // With no players handler set the call is still deferred, and the refusal comes out when it is
  // run.
  auto none = dispatch(Call{"players_list", Json::object()}, AppHandle{});
  EXPECT_EQ(std::get<Deferred>(none).run().error(), "no music players here");
}

}  // namespace
}  // namespace corvane::bridge
