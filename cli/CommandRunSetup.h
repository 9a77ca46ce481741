#pragma once
// What one target's command run needs from the command line, shared by the single run
// and the batch.
#include "CliOptions.h"
#include "CommandRun.h"
#include "LinkSettings.h"
#include "RunSetup.h"

#include <memory>
#include <optional>

// How one target's run ended: the run's result, and for a read whether its file was saved.
struct Outcome {
    std::optional<RunResult> result; // set when the run has ended
    bool readSaved = false;
    bool saveFailed = false;

    int exitCode(const CliOptions& options) const;
};

// The link settings of one target; modules share the batch's reply hub, if any.
LinkSettings linkSettingsOf(const CliOptions& options, const TargetLink& target,
                            std::shared_ptr<ModuleReplyHub> moduleReplies = nullptr);
RunSetup setupOf(const CliOptions& options, const TargetLink& target,
                 std::shared_ptr<ModuleReplyHub> moduleReplies = nullptr);

// The upload's image, read and accepted once before any target is touched; nothing, with
// error, when it is refused.
std::shared_ptr<const FirmwareImage> loadUploadImage(const CliOptions& options, std::string& error);
