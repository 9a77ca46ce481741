#include "SettingsStore.h"

#include "DecimalText.h"
#include "LogonStart.h"
#include "TrimText.h"

SettingsStore::SettingsStore(FormWindow& owner, std::string programPath)
    : FMasterForm(owner), FProgramPath(std::move(programPath)), FExeBaseName(::exeBaseName(FProgramPath)),
      FConfigHome(configHome()),
      // Without a home or a program name there is no folder of our own: nothing is written then.
      FConfigFolder(FConfigHome.empty() || FExeBaseName.empty() ? std::filesystem::path() : FConfigHome / FExeBaseName),
      FMainAppRegKey("\\Software\\" + FExeBaseName),
      FSettings(FConfigFolder.empty() ? FConfigFolder : FConfigFolder / "settings.json")
{
}


std::string SettingsStore::appRegKey() const { return FMainAppRegKey + "\\" + FMasterForm.name(); }

std::string SettingsStore::read(const std::string& key, const std::string& def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.read(FMainAppRegKey, key);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : def;
}

int32_t SettingsStore::read(const std::string& key, int32_t def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.read(FMainAppRegKey, key);
    if (!value || !std::holds_alternative<std::string>(*value))
        return def;
    return parseInt32(std::get<std::string>(*value)).value_or(def);
}

bool SettingsStore::read(const std::string& key, bool def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.read(FMainAppRegKey, key);
    return value && std::holds_alternative<int32_t>(*value) ? std::get<int32_t>(*value) != 0 : def;
}

bool SettingsStore::write(const std::string& key, const std::string& value)
{
    return !key.empty() && FSettings.write(FMainAppRegKey, key, value);
}

bool SettingsStore::write(const std::string& key, int32_t value)
{
    return !key.empty() && FSettings.write(FMainAppRegKey, key, std::to_string(value));
}

bool SettingsStore::write(const std::string& key, bool value)
{
    return !key.empty() && FSettings.write(FMainAppRegKey, key, int32_t{value ? 1 : 0});
}

int32_t SettingsStore::readPosValue(const std::string& name, int32_t def) const
{
    const auto value = FSettings.read(appRegKey(), name);
    if (!value || !std::holds_alternative<std::string>(*value))
        return def;
    return parseInt32(std::get<std::string>(*value)).value_or(def);
}

void SettingsStore::savePosValue(const std::string& name, int32_t value)
{
    FSettings.write(appRegKey(), name, std::to_string(value));
}

void SettingsStore::restorePos()
{
    FPosCanSave = true;
    FormWindow& form = FMasterForm;
    if (readPosValue("maximized", 0) == wsMaximized) {
        form.setWindowState(wsMaximized);
    } else {
        if (!FRestoreOnlyPosition) {
            form.setWidth(readPosValue("Width", form.width()));
            form.setHeight(readPosValue("Height", form.height()));
        }
        // Without a stored position the window is centred on the primary screen.
        form.setTop(readPosValue("Top", (form.screenHeight() - form.height()) / 2));
        form.setLeft(readPosValue("Left", (form.screenWidth() - form.width()) / 2));
    }
    FWasReadPos = true;
}

void SettingsStore::savePos()
{
    if (!FWasReadPos)
        return;
    const FormWindow& form = FMasterForm;
    savePosValue("maximized", form.windowState());
    savePosValue("Width", form.width());
    savePosValue("Height", form.height());
    savePosValue("Top", form.top());
    savePosValue("Left", form.left());
}

std::string SettingsStore::runEntry() const
{
    if (!trimText(FCustomRunAppName).empty())
        return std::filesystem::path(trimText(FCustomRunAppName)).stem().string();
    return runEntryName(FProgramPath);
}

bool SettingsStore::startWithWindows() const { return LogonStart::exists(FConfigHome, runEntry()); }

void SettingsStore::setStartWithWindows(bool v)
{
    // Compared with the entry as it is now, so that switching it off always removes it.
    if (FConfigHome.empty() || v == startWithWindows())
        return;
    if (v)
        LogonStart::write(FConfigHome, runEntry(),
                            trimText(FCustomRunAppName).empty() ? FProgramPath : FCustomRunAppName);
    else
        LogonStart::remove(FConfigHome, runEntry());
}

void SettingsStore::windowShown()
{
    if (FLoaded)
        restorePos();
}

void SettingsStore::windowDestroyed()
{
    // A window that was never shown has no placement worth keeping.
    if (FLoaded && FPosCanSave)
        savePos();
}
