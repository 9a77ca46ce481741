#pragma once
#include <string>

// How a link operation ended, in one closed set of kinds shared by every link and
// both systems: the engine, the UDP messenger and the module search read the kind,
// never a system's number.
struct LinkResult {
    enum class Kind {
        Ok,
        TimedOut,      // nothing came (or could go) within the wait
        Refused,       // a port missing or busy, a connection refused, a host not found
        ClosedByPeer,  // the other end hung up or reset the connection
        NotSupported,  // the link, port or server has no such thing
        BadArgument,   // an address, port, rate or order of calls that cannot work
        SystemFailure, // anything else the system reported
    };

    Kind kind = Kind::Ok;
    // The system's own code (errno; GetLastError or a Winsock code on Windows) where
    // there is one, for the texts that show it; 0 otherwise.
    int systemCode = 0;
    std::string text; // what went wrong, for the user; empty when ok

    bool ok() const { return kind == Kind::Ok; }
    bool timedOut() const { return kind == Kind::TimedOut; }

    static LinkResult success() { return {}; }
    static LinkResult failure(Kind kind, std::string text, int systemCode = 0)
    {
        return {kind, systemCode, std::move(text)};
    }
    // The kind the system's code means (systemErrorKind), with the code kept.
    static LinkResult fromSystem(int systemCode, std::string text);
};

// The kind a system's error code means: errno on Linux; on Windows a GetLastError or
// Winsock code (one numbering there). 0 is Ok.
LinkResult::Kind systemErrorKind(int systemCode);

// The kind's name, for logs and test output.
const char* kindName(LinkResult::Kind kind);
