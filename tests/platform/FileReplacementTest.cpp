// A file replaced by a new one: what the old one let others do with it is kept.
#include "FileReplacement.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "0640": permission bits as people write them.
std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, so that a temporary file left behind shows.
class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
    const std::string folder = tempPath("folder");
    const std::string path = folder + "/flash.bin";
};

class Umask {
public:
    explicit Umask(mode_t mask) : FOld(::umask(mask)) {}
    ~Umask() { ::umask(FOld); }

private:
    mode_t FOld;
};

// A file the user reads back is like any other of theirs; one that is its owner's alone
// (the settings) stays so, whatever stood there and whatever the umask.
TEST_F(FileReplacementTest, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheUmask)
{
    using FileReplacement::Access;
    struct Case {
        Access access;
        int existing; // the old file's mode; -1: no old file
        mode_t umask;
        mode_t expected;
    };
    for (const Case& c : {Case{Access::AsBefore, 0600, 022, 0600}, Case{Access::AsBefore, 0640, 077, 0640},
                          Case{Access::AsBefore, 0755, 022, 0755}, Case{Access::AsBefore, 0604, 0, 0604},
                          Case{Access::AsBefore, -1, 027, 0640}, Case{Access::AsBefore, -1, 022, 0644},
                          Case{Access::OwnerOnly, 0644, 022, 0600}, Case{Access::OwnerOnly, 0600, 0, 0600},
                          Case{Access::OwnerOnly, -1, 0, 0600}, Case{Access::OwnerOnly, -1, 0277, 0600}}) {
        SCOPED_TRACE(std::string(c.access == Access::OwnerOnly ? "owner only, " : "as before, ") +
                     (c.existing < 0 ? "no old file" : "old " + octal(static_cast<mode_t>(c.existing))) + ", umask " +
                     octal(c.umask));
        std::filesystem::remove(path);
        if (c.existing >= 0) {
            std::ofstream(path) << "old secret";
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        const Umask mask(c.umask);
        ASSERT_EQ(FileReplacement::write(path, "read back", c.access), std::nullopt);
        struct stat info{};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(octal(info.st_mode), octal(c.expected));
        EXPECT_EQ(contentsOf(path), "read back");
        EXPECT_EQ(entries(), 1u);
    }
}

// Only root may give a file away; a user's own files keep their owner anyway.
TEST_F(FileReplacementTest, AReplacedFileKeepsItsOwnerWhereTheUserMaySetIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(FileReplacement::write(path, "new"), std::nullopt);
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(octal(info.st_mode), "0600");
}

} // namespace
