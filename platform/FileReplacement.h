#pragma once
#include <optional>
#include <string>

// A file written whole or not at all: new contents go to a file of their own beside
// the target, are put on disk, and are then moved over it; the folder's entry is put on
// disk before success is reported. What stands at the path is replaced only when it is a
// regular file: a link, device, pipe or folder is never written through.
// The one way files are replaced: the read-back files and the settings files.
namespace FileReplacement {

// An open file as the system knows it: a file descriptor, or a HANDLE on Windows.
#ifdef _WIN32
using OpenFile = void*;
#else
using OpenFile = int;
#endif

// Puts what was written on disk. Apart from the writing so that a test can watch the order:
// the data first, then the move, then the folder's entry.
class Durability {
public:
    virtual ~Durability() = default;
    // The new file's data, before it takes the old one's name; the reason when it failed.
    virtual std::optional<std::string> syncFile(OpenFile file) = 0;
    // The folder's entries, once the new file has taken the old one's name.
    virtual std::optional<std::string> syncFolder(const std::string& folder) = 0;
};

// fsync of the file and of its folder; on Windows FlushFileBuffers, and the move is
// made with write-through, which stands for the folder's sync.
Durability& systemDurability();

// Who may use the new file (POSIX modes; on Windows a replaced file keeps its security,
// which ReplaceFileW carries over, and a new one takes its folder's).
enum class Access {
    // A replaced file keeps its owner (where the user may set it) and permissions; a new
    // one takes the umask, as any file the user makes.
    AsBefore,
    // Its owner's alone (0600), new or replaced: files that may hold what others must not read.
    OwnerOnly,
};

// Why a new file cannot take path's place (checked before any long work); nothing when it can.
std::optional<std::string> refusal(const std::string& path);

// Writes contents at path; the reason when it cannot. A failure before the move leaves the
// old file as it was; a folder that cannot be synced after it is reported too, though
// the new contents then stand at path.
std::optional<std::string> write(const std::string& path, const std::string& contents,
                                 Access access = Access::AsBefore, Durability& durability = systemDurability());

} // namespace FileReplacement
