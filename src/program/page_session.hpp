#pragma once
// The browser page in a session: what the page's panel asked for when it
// started the game (host a room on the relay that served the page, join
// one by its play code, watch one by its watch code), the game run as this
// page's replica of the session over the browser's WebSocket, and what the
// panel shows meanwhile (web/page-session.js).

#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace volmark {

// Plays the session the page asked for on `page` and returns the status
// the game ended with; nothing when the page plays alone (it asked for no
// session, or the room could not be entered, which the panel then says).
// `dataFolder` gives a host's header.
std::optional<int> playPageSession(Platform& page, const std::string& dataFolder);

}  // namespace volmark
