#pragma once
#include <optional>
#include <string>

// A file written whole or not at all: new contents go to a file of their own beside
// the target and are then moved over it. What stands at the path is replaced only
// when it is a regular file: a link, device, pipe or folder is never written through.
namespace FileReplacement {

// Why a new file cannot take path's place (checked before any long work); nothing when it can.
std::optional<std::string> refusal(const std::string& path);

// Writes contents at path; the reason when it cannot.
std::optional<std::string> write(const std::string& path, const std::string& contents);

} // namespace FileReplacement
