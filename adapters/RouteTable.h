#pragma once
#include <map>
#include <string>

// The default gateway of each interface, as dotted-decimal text, from the text of the
// kernel's IPv4 routing table (/proc/net/route). Only routes that are up and go through
// a gateway count; the first one of an interface wins.
std::map<std::string, std::string> parseDefaultGateways(const std::string& routeTable);
