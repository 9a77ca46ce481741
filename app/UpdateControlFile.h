#pragma once
#include <optional>
#include <string>

// The update control file on the maker's server, lines of key=value (blank lines and lines
// starting with '#' are skipped):
//
//   version=1.0.0.12                      the newest version, one to four decimal numbers
//   description=Faster uploads over Wi-Fi  optional, one line
//   package=RoZevuvivuzuVEZ32-1.0.0.12.deb the package, relative to the control file's address or absolute
//   sha256=<64 hexadecimal digits>         the package's SHA-256
struct UpdateControlFile {
    std::string version;
    std::string description;
    std::string package;
    std::string sha256; // lower case
};

// Nothing when a required key is missing or malformed, or a line is not key=value.
std::optional<UpdateControlFile> parseUpdateControlFile(const std::string& text);

// Negative, zero or positive as version a is older than, the same as or newer than b
// (missing parts count as 0); nothing when either is not a version.
std::optional<int> compareVersions(const std::string& a, const std::string& b);
