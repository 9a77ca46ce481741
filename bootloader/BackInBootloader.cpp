#include "BackInBootloader.h"

#include "BootSession.h"

bool backInBootloader(BootSession& session)
{
    session.pause(session.timing().chipRestartMs);
    const RunFailure before = session.failure();
    session.failure().reason.clear();
    const bool back = session.synchroniseAgain() || (session.link().capabilities().boardLines &&
                                                     session.enterBootloader() && session.synchroniseAgain());
    if (!back)
        return false;
    const bool dropped = session.failure().linkDropped;
    session.failure() = before;
    session.failure().linkDropped = dropped;
    return true;
}
