#include "LinkResult.h"

LinkResult LinkResult::fromSystem(int systemCode, std::string text)
{
    return {systemErrorKind(systemCode), systemCode, std::move(text)};
}

const char* kindName(LinkResult::Kind kind)
{
    switch (kind) {
    case LinkResult::Kind::Ok:
        return "Ok";
    case LinkResult::Kind::TimedOut:
        return "TimedOut";
    case LinkResult::Kind::Refused:
        return "Refused";
    case LinkResult::Kind::ClosedByPeer:
        return "ClosedByPeer";
    case LinkResult::Kind::NotSupported:
        return "NotSupported";
    case LinkResult::Kind::BadArgument:
        return "BadArgument";
    case LinkResult::Kind::SystemFailure:
        return "SystemFailure";
    }
    return "?";
}
