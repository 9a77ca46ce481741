#pragma once

// Error codes the links report besides the system's errno values.
namespace LinkError {
constexpr int InvalidHandle = 6;        // port missing or in use
constexpr int SerialTimeout = 9997;     // serial receive time-out
constexpr int UdpTimeout = 10060;       // datagram receive time-out
}
