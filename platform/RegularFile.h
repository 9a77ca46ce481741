#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a file named by a user is read as: a regular file only. A pipe, a device or a
// folder is refused before anything is read from it (opened without waiting, so a FIFO
// without a writer never holds the program).
struct RegularFileRead {
    enum class Failure { None, CannotOpen, NotRegular, TooLarge, CannotRead };
    Failure failure = Failure::None;
    std::string systemText; // the system's words, for CannotOpen and CannotRead
    uint64_t size = 0;      // the file's size, for TooLarge
    std::string contents;

    bool ok() const { return failure == Failure::None; }
};

// The whole file, when it is a regular file of at most limit bytes.
RegularFileRead readRegularFile(const std::string& path, uint64_t limit);

namespace RegularFile {
// How a failure reads.
RegularFileRead failed(RegularFileRead::Failure failure, std::string systemText = {});
// What one read of the open file gave: bytes (0 at its end), or nothing with the system's
// words for why not.
using ReadSome = std::function<std::optional<size_t>(char* into, size_t most, std::string& systemText)>;
// The file to its end, seen sizeSeen bytes long when opened: read to the end rather than
// to that size, so a file that grows meanwhile is still bounded by limit.
RegularFileRead readToEnd(uint64_t sizeSeen, uint64_t limit, const ReadSome& readSome);
} // namespace RegularFile
