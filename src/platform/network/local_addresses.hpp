#pragma once
// This machine's IPv4 addresses on its networks (the loopback left out), for
// telling the players of a hosted room where to join.

#include <string>
#include <vector>

namespace volmark::network {

std::vector<std::string> localAddresses();

}  // namespace volmark::network
