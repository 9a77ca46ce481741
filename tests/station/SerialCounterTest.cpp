// The serial number counter: what a counter file may hold, a number given back by a
// board that failed, a board numbered before, and the runs of a batch taking numbers at
// once.
#include "SerialCounter.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string counterFile(const std::string& contents)
{
    const std::string path = tempPath("counter.txt");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    return path;
}

struct CounterTextCase {
    std::string text;
    std::optional<uint64_t> number;
};

TEST(SerialCounter, ReadsOnlyAPlainNumber)
{
    const CounterTextCase cases[] = {
        {"1000\n", 1000},          {"  42 \r\n", 42},      {"0", 0},
        {"9999999999999999999", 9999999999999999999u},
        {"10000000000000000000", 10000000000000000000u}, // twenty digits, as ascii:20 holds them
        {"18446744073709551614", 18446744073709551614u},
        {"18446744073709551615", std::nullopt}, // no room for the one after it
        {"99999999999999999999", std::nullopt}, // past 64 bits
        {"", std::nullopt},        {"\n", std::nullopt},   {"-1", std::nullopt},
        {"12 13", std::nullopt},   {"0x10", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const CounterTextCase& c : cases)
        EXPECT_EQ(SerialCounter::numberIn(c.text), c.number) << testing::PrintToString(c.text);
}

TEST(SerialCounter, MovesOnOnlyForANumberKept)
{
    const std::string path = counterFile("1000\n");
    SerialCounter counter(path, nullptr, false);
    std::string error;
    {
        auto lease = counter.take("", {}, error);
        ASSERT_TRUE(lease) << error;
        EXPECT_EQ(lease->number(), 1000u);
    } // a board that failed gives its number back
    EXPECT_EQ(contentsOf(path), "1000\n");
    auto lease = counter.take("", {}, error);
    ASSERT_TRUE(lease) << error;
    EXPECT_EQ(lease->number(), 1000u);
    EXPECT_EQ(lease->keep(), std::nullopt);
    lease.reset();
    EXPECT_EQ(contentsOf(path), "1001\n");
    EXPECT_EQ(counter.peek(error), std::optional<uint64_t>(1001));
}

TEST(SerialCounter, AFileWithoutANumberGivesNone)
{
    SerialCounter counter(counterFile("next: 5\n"), nullptr, false);
    std::string error;
    EXPECT_FALSE(counter.take("", {}, error));
    EXPECT_NE(error.find("holds no number"), std::string::npos) << error;
    EXPECT_FALSE(counter.peek(error));
    SerialCounter missing(tempPath("no-counter.txt"), nullptr, false);
    EXPECT_FALSE(missing.take("", {}, error));
    EXPECT_FALSE(missing.peek(error));
}

struct CheckCase {
    const char* name;
    std::string contents;
    const char* format;
    std::optional<uint64_t> next;
    std::string error; // part of it
};

// Asked before any board is touched: everything that would make the counter fail once a
// board is flashed fails here instead.
TEST(SerialCounter, IsCheckedWholeBeforeAnyBoard)
{
    const CheckCase cases[] = {
        {"Plain", "802\n", "u32le", 802, ""},
        {"LargerThanACounter", "5" + std::string(100, ' '), "u32le", std::nullopt, "larger than 64 bytes"},
        {"NoNumber", "next: 5\n", "u32le", std::nullopt, "holds no number"},
        {"LastU32ReadsAsErased", "4294967295\n", "u32le", std::nullopt, "exhausted for u32le"},
        {"PastU32", "4294967296\n", "u32le", std::nullopt, "does not fit u32le"},
        {"PastTwoDigits", "100\n", "ascii:2", std::nullopt, "exhausted for ascii:2"},
        {"TwentyNinesStillFit", "9999999999999999999\n", "ascii:20", 9999999999999999999u, ""},
        {"NoRoomForTheNext", "18446744073709551614\n", "ascii:20", std::nullopt, "the last number it can hold"},
    };
    for (const CheckCase& c : cases) {
        SerialCounter counter(counterFile(c.contents), nullptr, false);
        std::string error;
        EXPECT_EQ(counter.check(*SerialNumberFormat::parse(c.format), {}, error), c.next) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

#ifndef _WIN32
// A pipe is never waited on, whether a writer holds it open or not.
TEST(SerialCounter, APipeIsRefusedWithoutWaiting)
{
    const std::string path = tempPath("counter.fifo");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    SerialCounter counter(path, nullptr, false);
    std::string error;
    EXPECT_FALSE(counter.check(*SerialNumberFormat::parse("u32le"), {}, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(counter.peek(error));
    std::filesystem::remove(path);
}
#endif

TEST(SerialCounter, ABoardTheRecordsNumberedBeforeIsRefusedUnlessReserialised)
{
    const std::string records = tempPath("records.jsonl");
    std::ofstream(records, std::ios::trunc) << R"({"unique_id":"AA","serial_number":7})" "\n"
                                            << R"({"unique_id":"BB","serial_number":null})" "\n"
                                            << R"({"unique_id":"AA","serial_number":9})" "\n";
    std::string error;
    const auto file = RecordFile::open(records, error);
    ASSERT_TRUE(file) << error;
    SerialCounter strict(counterFile("100\n"), file, false);
    const auto refusal = strict.refusalFor("AA", "");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("has serial number 9 already"), std::string::npos) << *refusal;
    EXPECT_EQ(strict.refusalFor("BB", ""), std::nullopt) << "a board that got no number";
    EXPECT_EQ(strict.refusalFor("", ""), std::nullopt) << "a chip with no id to read: nothing to compare";
    // An id the chip has that could not be read: the board may be one numbered before.
    const auto unread = strict.refusalFor("", "READ MEMORY at 0x1FFF7A10 failed: no answer");
    ASSERT_TRUE(unread);
    EXPECT_NE(unread->find("could not be read (READ MEMORY at 0x1FFF7A10 failed: no answer)"), std::string::npos)
        << *unread;
    SerialCounter reserialising(counterFile("100\n"), file, true);
    EXPECT_EQ(reserialising.refusalFor("AA", ""), std::nullopt);
    EXPECT_EQ(reserialising.refusalFor("", "no answer"), std::nullopt);
}

// The runs of a batch take numbers from their own threads at once: POSIX record locks
// do not keep one process's threads apart, the counter itself does.
TEST(SerialCounter, ThreadsTakingAtOnceGetDistinctNumbers)
{
    const std::string path = counterFile("500\n");
    SerialCounter counter(path, nullptr, false);
    std::mutex lock;
    std::multiset<uint64_t> numbers;
    std::vector<std::thread> threads;
    constexpr int perThread = 20;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                std::string error;
                auto lease = counter.take("", {}, error);
                ASSERT_TRUE(lease) << error;
                // Every third board of one thread fails and gives its number back.
                if ((i + t) % 3 == 0)
                    continue;
                ASSERT_EQ(lease->keep(), std::nullopt);
                const std::lock_guard<std::mutex> g(lock);
                numbers.insert(lease->number());
            }
        });
    for (std::thread& t : threads)
        t.join();
    const std::set<uint64_t> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number handed out twice";
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(*distinct.begin(), 500u);
    EXPECT_EQ(*distinct.rbegin(), 500u + numbers.size() - 1) << "a number lost";
    EXPECT_EQ(contentsOf(path), std::to_string(500 + numbers.size()) + "\n");
}

} // namespace
