#pragma once
// The listening side of the scripted TCP servers, on the platform layer's sockets (so
// that they build for Windows too); handles as the system's sockets in std::intptr_t.
#include <cstdint>

// A non-blocking socket listening on 127.0.0.1 at a port the system chose; port set to
// it. Throws when there is none.
std::intptr_t listenOnLoopbackPort(int& port);
// The next client, or -1 when none waits; its socket does not block either, so that a
// server never waits for a client that no longer reads.
std::intptr_t acceptWithoutBlocking(std::intptr_t listener);
