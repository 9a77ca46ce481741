#pragma once
#include <filesystem>
#include <string>

// Starting a program when the user logs on: an XDG autostart entry under configHome on
// Linux (XdgAutostart); a value of the current user's Run key on Windows, where
// configHome plays no part.
namespace LogonStart {

bool exists(const std::filesystem::path& configHome, const std::string& name);
// False when it could not be written.
bool write(const std::filesystem::path& configHome, const std::string& name, const std::string& program);
// True when no entry is left.
bool remove(const std::filesystem::path& configHome, const std::string& name);

} // namespace LogonStart
