// A replacement is reported done only once the new data and the folder's entry are on
// disk: the order is watched through the Durability the routine is given.
#include "FileReplacement.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Notes what the folder shows at each sync, does the system's sync, or fails as told.
class WatchedDurability : public FileReplacement::Durability {
public:
    WatchedDurability(fs::path target, std::string fresh) : FTarget(std::move(target)), FFresh(std::move(fresh)) {}

    std::optional<std::string> syncFile(FileReplacement::OpenFile file) override
    {
        steps.push_back(onDisk());
        steps.push_back("file synced");
        return fileFailure ? fileFailure : FileReplacement::systemDurability().syncFile(file);
    }

    std::optional<std::string> syncFolder(const std::string& folder) override
    {
        steps.push_back(onDisk());
        steps.push_back(fs::equivalent(folder, FTarget.parent_path()) ? "folder synced" : "another folder synced");
        return folderFailure ? folderFailure : FileReplacement::systemDurability().syncFolder(folder);
    }

    std::vector<std::string> steps;
    std::optional<std::string> fileFailure;
    std::optional<std::string> folderFailure;

private:
    // "written": the new contents stand beside the target; "moved": at it, and nothing beside.
    std::string onDisk() const
    {
        size_t entries = 0;
        bool besideHoldsFresh = false;
        for (const auto& entry : fs::directory_iterator(FTarget.parent_path())) {
            ++entries;
            besideHoldsFresh |= entry.path() != FTarget && contentsOf(entry.path()) == FFresh;
        }
        if (besideHoldsFresh && contentsOf(FTarget) != FFresh)
            return "written";
        if (entries == 1 && contentsOf(FTarget) == FFresh)
            return "moved";
        return "neither written nor moved";
    }

    fs::path FTarget;
    std::string FFresh;
};

TEST(FileReplacementDurability, DataAndFolderAreSyncedInOrderAndAFailedSyncIsReported)
{
    const std::vector<std::string> allSteps{"written", "file synced", "moved", "folder synced"};
    struct Case {
        const char* name;
        bool oldFile;
        std::optional<std::string> fileFailure;
        std::optional<std::string> folderFailure;
        std::vector<std::string> steps;
        bool replaced; // the new contents stand at the path afterwards
    };
    for (const Case& c : {
             Case{"new file", false, std::nullopt, std::nullopt, allSteps, true},
             Case{"old file", true, std::nullopt, std::nullopt, allSteps, true},
             Case{"data not synced", true, "disk gone", std::nullopt, {"written", "file synced"}, false},
             Case{"new file's data not synced", false, "disk gone", std::nullopt, {"written", "file synced"}, false},
             Case{"folder not synced", true, std::nullopt, "disk gone", allSteps, true},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path folder = tempPath(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path target = folder / "flash.bin";
        if (c.oldFile)
            std::ofstream(target, std::ios::binary) << "old";
        WatchedDurability durability(target, "new");
        durability.fileFailure = c.fileFailure;
        durability.folderFailure = c.folderFailure;

        const auto failure =
            FileReplacement::write(target.string(), "new", FileReplacement::Access::AsBefore, durability);

        EXPECT_EQ(durability.steps, c.steps);
        const auto reason = c.fileFailure ? c.fileFailure : c.folderFailure;
        EXPECT_EQ(failure.has_value(), reason.has_value()) << failure.value_or("reported written");
        if (failure && reason) {
            EXPECT_NE(failure->find(*reason), std::string::npos) << *failure;
        }
        EXPECT_EQ(contentsOf(target), c.replaced ? "new" : c.oldFile ? "old" : "");
        // No temporary file is left behind, whatever failed.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  c.replaced || c.oldFile ? 1 : 0);
        fs::remove_all(folder);
    }
}

} // namespace
