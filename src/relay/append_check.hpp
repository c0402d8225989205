#pragma once
// The relay's look at an append before the room takes it. The room's own
// reader refuses anything the replay format does not allow, but a refusal
// there ends the whole room; checked here first, a bad append closes only
// the connection that sent it and the match goes on.
//
// Every record must be whole, within the format's length for an event,
// pass its CRC, be of an event type of the log's format and hold possible
// values; positions and times never go back (from the log's last event on);
// a lead record comes last, one number after the lead in force, and names
// another player of the room; nothing follows an end record.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "program/session/session_log.hpp"

namespace volmark::relay {

// Empty when `records`, appended by `device` after `log`, keep every rule;
// otherwise why not. `isPlayer` says whether a device number names a player
// of the room who is there.
std::string checkAppend(const session::SessionLog& log, uint32_t device, std::string_view records,
                        const std::function<bool(uint32_t)>& isPlayer);

}  // namespace volmark::relay
