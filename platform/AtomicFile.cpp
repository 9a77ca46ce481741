// What the settings file's replacement does the same on every system.
#include "AtomicFile.h"

#include "FileReplacement.h"
#include "FolderLock.h"

bool rewriteFile(const std::filesystem::path& path,
                 const std::function<std::optional<std::string>(const FileContents&)>& change)
{
    const auto lock = lockFolder(path.parent_path());
    if (!lock)
        return false;
    const auto contents = change(readWholeFile(path));
    return contents && writeFileAtomically(path, *contents);
}

bool writeFileAtomically(const std::filesystem::path& path, const std::string& data)
{
    // UTF-8, as FileReplacement takes it, whatever the system's code page.
    const std::u8string name = path.u8string();
    return !FileReplacement::write(std::string(name.begin(), name.end()), data, FileReplacement::Access::OwnerOnly);
}
