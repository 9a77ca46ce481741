// Two stations (processes) sharing one counter file: the file's lock keeps them apart.
#include "LockedFile.h"
#include "SerialCounter.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TwoStations, ALockHeldByAnotherProcessIsWaitedForThenGivenUp)
{
    const std::string path = tempPath("counter.txt");
    std::ofstream(path, std::ios::trunc) << "1\n";
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto held = LockedFile::open(path, 1000, error);
        char byte = held ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    std::string error;
    EXPECT_FALSE(LockedFile::open(path, 100, error));
    EXPECT_NE(error.find("stays locked by another station"), std::string::npos) << error;
    // The other station lets go once this one is waiting (its first attempt failed),
    // within the wait.
    bool released = false;
    const auto opened = LockedFile::open(path, 10000, error, [&] {
        if (!released)
            released = ::write(release[1], &byte, 1) == 1;
        return false;
    });
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(released) << "the lock was free at once: nothing was waited for";
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

// Each process keeps its numbers in a file of its own; together they are every number
// from the start, each once.
TEST(TwoStations, SharingACounterNeitherLoseNorRepeatANumber)
{
    const std::string path = tempPath("counter.txt");
    std::ofstream(path, std::ios::trunc) << "7000\n";
    constexpr int perStation = 40;
    std::vector<pid_t> stations;
    for (int s = 0; s < 2; ++s) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SerialCounter counter(path, nullptr, false);
            std::ofstream kept(path + "." + std::to_string(s), std::ios::trunc);
            for (int i = 0; i < perStation; ++i) {
                std::string error;
                auto lease = counter.take("", {}, error);
                if (!lease || lease->keep())
                    ::_exit(1);
                kept << lease->number() << "\n" << std::flush;
            }
            ::_exit(0);
        }
        stations.push_back(pid);
    }
    for (const pid_t pid : stations) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::multiset<uint64_t> numbers;
    for (int s = 0; s < 2; ++s) {
        std::ifstream kept(path + "." + std::to_string(s));
        for (uint64_t n; kept >> n;)
            numbers.insert(n);
    }
    ASSERT_EQ(numbers.size(), 2u * perStation);
    const std::set<uint64_t> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number handed out twice";
    EXPECT_EQ(*distinct.begin(), 7000u);
    EXPECT_EQ(*distinct.rbegin(), 7000u + 2 * perStation - 1);
    EXPECT_EQ(contentsOf(path), std::to_string(7000 + 2 * perStation) + "\n");
}

} // namespace
