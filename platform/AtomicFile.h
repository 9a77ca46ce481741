#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// What reading a whole file found.
struct FileContents {
    // NotAFile: a link, pipe, device or folder, or a file larger than any settings file.
    enum Status { Missing, Read, Unreadable, NotAFile } status = Missing;
    std::string data;
};

// Settings are small: a file past this is not one.
constexpr size_t largestSettingsFile = 1024 * 1024;

// Reads a regular file of at most largestSettingsFile bytes; never follows a link,
// never waits on a pipe.
FileContents readWholeFile(const std::filesystem::path& path);

// Replaces the file so that a reader sees the old contents or the new, never a mixture
// or a torn file, even when the write stops half-way (FileReplacement: temporary file,
// fsync, rename, fsync of the folder). The file is its owner's alone (0600). False when
// it failed, or when what stands at path is no regular file (a link, pipe, device or
// folder); the old file is then untouched, unless only the folder's sync failed.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& data);

// Read-modify-write of one file under a lock on its folder, so that two programs saving at
// once do not undo each other's change. change gets what the file holds now and returns
// the new contents, or nothing to leave the file as it is. False when nothing was written:
// the lock was not had within two seconds, change declined, or the write failed.
bool rewriteFile(const std::filesystem::path& path,
                 const std::function<std::optional<std::string>(const FileContents&)>& change);
