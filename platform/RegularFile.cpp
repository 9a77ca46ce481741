#include "RegularFile.h"

#include <algorithm>

namespace RegularFile {

RegularFileRead failed(RegularFileRead::Failure failure, std::string systemText)
{
    RegularFileRead read;
    read.failure = failure;
    read.systemText = std::move(systemText);
    return read;
}

RegularFileRead readToEnd(uint64_t sizeSeen, uint64_t limit, const ReadSome& readSome)
{
    if (sizeSeen > limit) {
        RegularFileRead read = failed(RegularFileRead::Failure::TooLarge);
        read.size = sizeSeen;
        return read;
    }
    std::string contents(static_cast<size_t>(sizeSeen) + 1, '\0');
    size_t got = 0;
    while (got <= limit) {
        if (got == contents.size())
            contents.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, uint64_t{contents.size()} * 2)));
        std::string systemText;
        const auto n = readSome(contents.data() + got, contents.size() - got, systemText);
        if (!n)
            return failed(RegularFileRead::Failure::CannotRead, systemText);
        if (*n == 0)
            break;
        got += *n;
    }
    RegularFileRead read;
    read.size = got;
    if (got > limit) {
        read.failure = RegularFileRead::Failure::TooLarge;
        return read;
    }
    contents.resize(got);
    read.contents = std::move(contents);
    return read;
}

} // namespace RegularFile
