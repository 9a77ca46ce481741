#pragma once
#include <string>

// How a command run ended, delivered with its end (RunObserver::ended): the one value the
// front ends read for their exit code and result marks.
struct RunResult {
    enum class Kind {
        Ok,
        FileRefused,  // the image was not accepted; the target was not touched
        LinkFailed,   // the link could not be opened
        TargetFailed, // the target did not complete the command (no answer, refused, failed)
        Stopped,      // the run was asked to stop
    };
    Kind kind = Kind::Ok;
    std::string text; // why, when it is not Ok

    bool ok() const { return kind == Kind::Ok; }
};
