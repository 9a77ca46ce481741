#pragma once
// TCP on 127.0.0.1 for tests and benchmarks: nothing leaves the machine.

// A listening socket on a port the system chose; its descriptor, port set to the port.
int listenOnLoopback(int& port);
// A loopback port nobody listens on right now.
int freeLoopbackPort();
// Whether something accepts connections on the loopback port.
bool acceptsOnLoopback(int port);
