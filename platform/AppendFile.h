#pragma once
#include <memory>
#include <optional>
#include <string>

// A file that only grows by whole records, such as lines of a log others read while it
// grows: each record is one write at the file's end, put on disk before append returns,
// so a process killed at any moment leaves the file ending in a whole record.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    // Opens path for appending, made (with the umask's permissions) when missing; nothing,
    // with error, when it cannot be written or is not a regular file. A last record that
    // an earlier crash left without its line end gets one, so the next starts a line.
    static std::unique_ptr<AppendFile> open(const std::string& path, std::string& error);
    // The reason when record could not be appended whole.
    virtual std::optional<std::string> append(const std::string& record) = 0;
};
