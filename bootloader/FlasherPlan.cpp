#include "FlasherPlan.h"

#include "WriteBlocks.h"

#include <algorithm>

#if HAVE_LZ4
#include <lz4hc.h>
#endif

namespace {

using FlasherFrames::Frame;
using FlasherFrames::Kind;

// LZ4's offsets are 16 bits.
constexpr uint32_t longestReach = 65535;

// The number the controller's erase field takes for a page or sector.
uint32_t unitNumber(Devices::FlashStyle style, uint32_t index)
{
    // F4 with two banks numbers the second bank's sectors from 16.
    if (style == Devices::FlashStyle::F2F4F7 && index >= 12)
        return index + 4;
    return index;
}

// What the host knows flash holds at the moment the chip decodes a frame.
class FlashModel {
public:
    explicit FlashModel(const std::vector<Devices::Page>& pages)
        : FStart(pages.front().address),
          FBytes(static_cast<size_t>(uint64_t{pages.back().address} + pages.back().size - FStart), '\0'),
          FKnown(FBytes.size(), false)
    {
    }
    void set(uint32_t address, std::string_view bytes)
    {
        const size_t at = address - FStart;
        FBytes.replace(at, bytes.size(), bytes);
        std::fill(FKnown.begin() + static_cast<std::ptrdiff_t>(at),
                  FKnown.begin() + static_cast<std::ptrdiff_t>(at + bytes.size()), true);
    }
    // The known bytes right before address, as many as a match may reach.
    std::string_view before(uint32_t address) const
    {
        const size_t end = address - FStart;
        size_t from = end;
        while (from > 0 && end - from < longestReach && FKnown[from - 1])
            --from;
        return std::string_view(FBytes).substr(from, end - from);
    }

private:
    uint32_t FStart;
    std::string FBytes;
    std::vector<bool> FKnown;
};

#if HAVE_LZ4
std::string compressed(std::string_view dictionary, std::string_view data)
{
    LZ4_streamHC_t* stream = LZ4_createStreamHC();
    LZ4_resetStreamHC_fast(stream, LZ4HC_CLEVEL_DEFAULT);
    // The dictionary must lie right before the data, as flash does on the chip.
    std::string joined(dictionary);
    joined += data;
    LZ4_loadDictHC(stream, joined.data(), static_cast<int>(dictionary.size()));
    std::string out(data.size(), '\0');
    const int size = LZ4_compress_HC_continue(stream, joined.data() + dictionary.size(), out.data(),
                                              static_cast<int>(data.size()), static_cast<int>(data.size()) - 1);
    LZ4_freeStreamHC(stream);
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}
#else
std::string compressed(std::string_view, std::string_view) { return {}; }
#endif

} // namespace

bool flasherCompresses() { return HAVE_LZ4 != 0; }

FlasherPlan planFlasherFrames(const FlasherPlanInput& input)
{
    FlasherPlan plan;
    FlashModel flash(input.pages);
    const char erased = static_cast<char>(input.erasedByte);
    for (const uint32_t index : input.kept)
        flash.set(input.pages[index].address, pageAsImaged(input.pages[index], *input.image, erased));
    const auto add = [&](Frame frame) {
        frame.sequence = static_cast<uint16_t>(plan.frames.size());
        plan.frames.push_back(std::move(frame));
    };
    const auto erase = [&](uint32_t index) {
        const Devices::Page& page = input.pages[index];
        add(Frame{Kind::Erase, 0, page.address, 0, unitNumber(input.style, index), {}});
        flash.set(page.address, std::string(page.size, erased));
    };
    const auto write = [&](uint32_t index) {
        const Devices::Page& page = input.pages[index];
        const std::string bytes = pageAsImaged(page, *input.image, erased);
        for (size_t at = 0; at < bytes.size(); at += input.frameBytes) {
            const std::string_view data = std::string_view(bytes).substr(at, input.frameBytes);
            if (std::all_of(data.begin(), data.end(), [&](char c) { return c == erased; }))
                continue;
            const uint32_t address = page.address + static_cast<uint32_t>(at);
            Frame frame{Kind::Data, 0, address, static_cast<uint16_t>(data.size()), 0, std::string(data)};
            if (input.compress) {
                const std::string_view dictionary = flash.before(address);
                std::string packed = compressed(dictionary, data);
                if (!packed.empty()) {
                    frame.kind = Kind::Compressed;
                    frame.extra = static_cast<uint32_t>(dictionary.size());
                    frame.payload = std::move(packed);
                }
            }
            plan.dataBytes += data.size();
            plan.sentBytes += frame.payload.size();
            add(std::move(frame));
            flash.set(address, data);
        }
    };
    if (input.rewrite.empty())
        return plan;
    const uint32_t first = input.rewrite.front();
    erase(first);
    for (size_t i = 1; i < input.rewrite.size(); ++i) {
        erase(input.rewrite[i]);
        write(input.rewrite[i]);
    }
    write(first);
    return plan;
}
