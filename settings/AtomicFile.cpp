// What the settings file's replacement does the same on every system.
#include "AtomicFile.h"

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
