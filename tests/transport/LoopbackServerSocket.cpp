#include "LoopbackServerSocket.h"

#include "SocketSystem.h"

#include <stdexcept>

std::intptr_t listenOnLoopbackPort(int& port)
{
    sockets::startUp();
    const sockets::Handle listener = sockets::open(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick the port; getsockname below reads back the one it chose.
    sockaddr_in address = sockets::ipv4SocketAddress(0x7F000001, 0);
    socklen_t length = sizeof address;
    // The backlog is 1, since each server takes a single client.
    if (listener == sockets::Invalid || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(address.sin_port);
    return static_cast<std::intptr_t>(listener);
}

std::intptr_t acceptWithoutBlocking(std::intptr_t listener)
{
#ifdef _WIN32
    // Winsock's accepted socket keeps the listener's non-blocking mode.
    const sockets::Handle client = ::accept(sockets::handleOf(listener), nullptr, nullptr);
#else
    // accept4 makes the socket non-blocking and close-on-exec in one call.
    const sockets::Handle client = ::accept4(sockets::handleOf(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#endif
    return client == sockets::Invalid ? -1 : static_cast<std::intptr_t>(client);
}
