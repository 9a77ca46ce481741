#pragma once
// What one target's command run needs from the command line, shared by the single run
// and the batch.
#include "CliOptions.h"
#include "LinkSettings.h"
#include "MyThreadU.h"
#include "RunSetup.h"

#include <memory>

// What the run's events said about its outcome.
struct Outcome {
    bool fileRefused = false;
    bool linkFailed = false;
    bool writeCompleted = false;
    bool readSaved = false;
    bool saveFailed = false;
    bool failed = false;
    bool terminated = false;

    int exitCode(const CliOptions& options, bool stopped) const;
};

// The link settings of one target; modules share the batch's reply hub, if any.
LinkSettings linkSettingsOf(const CliOptions& options, const TargetLink& target,
                            std::shared_ptr<ModuleReplyHub> moduleReplies = nullptr);
RunSetup setupOf(const CliOptions& options, const TargetLink& target,
                 std::shared_ptr<ModuleReplyHub> moduleReplies = nullptr);
