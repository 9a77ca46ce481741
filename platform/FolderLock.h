#pragma once
#include <filesystem>
#include <memory>

// An exclusive lock on a folder's settings file, held while the returned value lives;
// nothing when it was not had within two seconds (a stuck holder must not hang the
// caller). AtomicFile_posix.cpp and AtomicFile_win32.cpp each make it their system's way.
std::shared_ptr<void> lockFolder(const std::filesystem::path& folder);
