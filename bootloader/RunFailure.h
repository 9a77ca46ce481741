#pragma once
#include <string>

// Why a run's try failed, as one value: whether it failed, what ended it early and the
// reason. The reason may be noted before the failure is (a link that broke while a
// reply was awaited: the step that awaited it fails with the link's words).
struct RunFailure {
    enum class Kind {
        Target,      // the target did not complete the command (or nothing failed)
        FileRefused, // the image cannot be written: the target was not touched
        LinkFailed,  // the link did not open
    };
    bool failed = false;
    Kind kind = Kind::Target;
    std::string reason;
    // What the try met that another try may not: no answer to the synchronisation, or
    // a receive that failed for another reason than a time-out (a link that went).
    bool noAnswer = false;
    bool linkDropped = false;

    // A target that answers and refuses (a protected chip, a failed verify) would refuse
    // again; one that never answered, or whose link went, may answer another time.
    bool mayTryAgain() const { return failed && kind == Kind::Target && (noAnswer || linkDropped); }

    void fail(std::string why)
    {
        failed = true;
        reason = std::move(why);
    }
};
