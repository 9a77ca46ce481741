#pragma once
#include <filesystem>
#include <string>

// Start at log-on through an XDG autostart entry, <config home>/autostart/<name>.desktop,
// which the desktop session runs when the user logs on.
namespace XdgAutostart {

std::filesystem::path entryPath(const std::filesystem::path& configHome, const std::string& name);
bool exists(const std::filesystem::path& configHome, const std::string& name);
// False when it could not be written, or the name or program cannot be put in an entry (a line break).
bool write(const std::filesystem::path& configHome, const std::string& name, const std::string& program);
// True when no entry is left.
bool remove(const std::filesystem::path& configHome, const std::string& name);

// The program as one argument of an Exec line: quoted where it holds reserved characters,
// with the escapes the entry's string values need on top.
std::string execArgument(const std::string& program);

} // namespace XdgAutostart
