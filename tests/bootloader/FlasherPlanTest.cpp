// The flasher's frames, replayed the way the chip takes them (erase: the erased byte;
// data as it comes; an LZ4 block decoded with the flash before it as its dictionary),
// must leave exactly the image in flash, whatever order the frames go in.
#include "FlasherPlan.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <random>

namespace {

using FlasherFrames::Kind;

constexpr uint32_t base = 0x08000000;

std::vector<Devices::Page> pagesOf(uint32_t count, uint32_t size)
{
    std::vector<Devices::Page> pages;
    for (uint32_t i = 0; i < count; ++i)
        pages.push_back({base + i * size, size, {}});
    return pages;
}

// Code-like bytes: runs that repeat at a distance, as compilers leave them.
std::string compressible(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        if (bytes.size() > 64 && random() % 3 != 0) {
            const size_t from = random() % (bytes.size() - 32);
            bytes += bytes.substr(from, 8 + random() % 24);
        } else {
            bytes += static_cast<char>(random());
        }
    }
    bytes.resize(size);
    return bytes;
}

// What the chip's flash holds after the frames, the pages outside them as they were.
std::string replay(const FlasherPlan& plan, std::string flash, std::vector<uint32_t>& erasedInOrder,
                   std::vector<uint32_t>& writtenInOrder, uint32_t pageSize)
{
    for (const FlasherFrames::Frame& frame : plan.frames) {
        const size_t at = frame.address - base;
        if (frame.kind == Kind::Erase) {
            flash.replace(at, pageSize, std::string(pageSize, '\xFF'));
            erasedInOrder.push_back(frame.address);
            continue;
        }
        std::string data = frame.payload;
        if (frame.kind == Kind::Compressed) {
            EXPECT_LE(frame.extra, at) << "a match reaches before the flash";
            data.assign(frame.decodedLength, '\0');
            const int n = LZ4_decompress_safe_usingDict(frame.payload.data(), data.data(),
                                                        static_cast<int>(frame.payload.size()), frame.decodedLength,
                                                        flash.data() + at - frame.extra, static_cast<int>(frame.extra));
            EXPECT_EQ(n, frame.decodedLength);
        }
        EXPECT_TRUE(flash.compare(at, data.size(), std::string(data.size(), '\xFF')) == 0)
            << "written over bytes not erased at " << frame.address;
        flash.replace(at, data.size(), data);
        writtenInOrder.push_back(frame.address);
    }
    return flash;
}

TEST(FlasherPlan, LeavesTheImageAndWritesItsFirstPageLast)
{
    const auto pages = pagesOf(16, 2048);
    FirmwareImage image;
    std::string code = compressible(20 * 1024, 1);
    code.replace(4096, 2048, std::string(2048, '\xFF')); // a page of erased bytes
    image.segments.push_back({base + 0x800, code});
    const FlasherPlanInput input{&image, pages, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, Devices::FlashStyle::C0G0G4L4,
                                 0xFF, 2048, true};
    const FlasherPlan plan = planFlasherFrames(input);

    std::vector<uint32_t> erased, written;
    const std::string flash = replay(plan, std::string(16 * 2048, '\x5A'), erased, written, 2048);
    EXPECT_EQ(flash.substr(0x800, code.size()), code);
    EXPECT_EQ(flash.substr(0, 0x800), std::string(0x800, '\x5A')) << "a page outside the image was touched";
    ASSERT_FALSE(erased.empty());
    EXPECT_EQ(erased.front(), base + 0x800) << "the vector table's page is erased first";
    EXPECT_EQ(written.back(), base + 0x800) << "and written last";
    EXPECT_LT(plan.sentBytes, plan.dataBytes * 8 / 10) << "code-like bytes shrink";
    EXPECT_EQ(plan.dataBytes, code.size() - 2048) << "the erased page is not sent";
    for (size_t i = 0; i < plan.frames.size(); ++i)
        EXPECT_EQ(plan.frames[i].sequence, i);
}

TEST(FlasherPlan, KeptPagesAreReachedAndNotTouched)
{
    const auto pages = pagesOf(8, 1024);
    FirmwareImage image;
    const std::string code = compressible(8 * 1024, 2);
    image.segments.push_back({base, code});
    // Pages 0 to 3 hold the image already (a re-flash of what changed).
    std::string flash(8 * 1024, '\0');
    flash.replace(0, 4096, code.substr(0, 4096));
    const FlasherPlanInput input{&image, pages, {4, 5, 6, 7}, {0, 1, 2, 3}, Devices::FlashStyle::F0F1F3, 0xFF, 1024, true};
    const FlasherPlan plan = planFlasherFrames(input);

    std::vector<uint32_t> erased, written;
    EXPECT_EQ(replay(plan, flash, erased, written, 1024), code);
    EXPECT_EQ(erased, (std::vector<uint32_t>{base + 4096, base + 5120, base + 6144, base + 7168}));
    EXPECT_EQ(written.back(), base + 4096);
}

TEST(FlasherPlan, RandomBytesGoAsTheyAre)
{
    const auto pages = pagesOf(4, 16 * 1024);
    FirmwareImage image;
    std::mt19937 random(3);
    std::string bytes(40 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    image.segments.push_back({base, bytes});
    const FlasherPlanInput input{&image, pages, {0, 1, 2}, {}, Devices::FlashStyle::F2F4F7, 0xFF, 2048, true};
    const FlasherPlan plan = planFlasherFrames(input);
    for (const auto& frame : plan.frames)
        EXPECT_NE(frame.kind, Kind::Compressed);
    std::vector<uint32_t> erased, written;
    EXPECT_EQ(replay(plan, std::string(64 * 1024, '\0'), erased, written, 16 * 1024).substr(0, bytes.size()), bytes);
}

} // namespace
