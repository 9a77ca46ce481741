#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The file a read goes to: Intel HEX or S-record when its name says so (.hex; .srec,
// .s19, .s28, .s37, .mot), else the raw bytes.
namespace ReadBackFile {

// Why path cannot be written, checked before the link opens; nothing when it can.
std::optional<std::string> checkWritable(const std::string& path);

// Writes data read from address; the file appears whole or not at all. The reason
// when it cannot be written.
std::optional<std::string> save(const std::string& path, uint32_t address, const std::string& data);

} // namespace ReadBackFile
