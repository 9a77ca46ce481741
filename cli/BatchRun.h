#pragma once
#include "CliOptions.h"
#include "FirmwareImage.h"
#include "ProductionStation.h"

#include <atomic>
#include <memory>

// Every target of options at once, an upload writing image (read and accepted already);
// station: the records and serial numbers of an upload, or null. interrupted stops them
// all. The exit code.
int runBatch(const CliOptions& options, std::shared_ptr<const FirmwareImage> image, const ProductionStation* station,
             const std::atomic<bool>& interrupted);
