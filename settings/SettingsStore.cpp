#include "SettingsStore.h"

#include "DecimalText.h"
#include "LogonStart.h"
#include "TrimText.h"

SettingsStore::SettingsStore(FormWindow& Owner, std::string programPath)
    : FMasterForm(Owner), FProgramPath(std::move(programPath)), FExeBaseName(::ExeBaseName(FProgramPath)),
      FConfigHome(configHome()),
      // Without a home or a program name there is no folder of our own: nothing is written then.
      FConfigFolder(FConfigHome.empty() || FExeBaseName.empty() ? std::filesystem::path() : FConfigHome / FExeBaseName),
      FMainAppRegKey("\\Software\\" + FExeBaseName),
      FSettings(FConfigFolder.empty() ? FConfigFolder : FConfigFolder / "settings.json")
{
}

SettingsStore::~SettingsStore() { RemoveFormHooks(); }

void SettingsStore::Loaded() { InstallFormHooks(); }

void SettingsStore::SetIniFileName(const std::string& v)
{
    FIniFileName = v;
    if (TrimText(v) != AutomaticIniName)
        FTypeIniName = asCustom;
}

void SettingsStore::SetTypeIniName(TApplicationIniName v)
{
    FTypeIniName = v;
    if (v == asAppIniName)
        FIniFileName = AutomaticIniName;
}

std::string SettingsStore::AppRegKey() const
{
    std::string key = FMainAppRegKey + "\\" + FMasterForm.Name();
    if (FTypeIniName == asCustom)
        key += "_" + FIniFileName;
    return key;
}

std::filesystem::path SettingsStore::IniFilePath() const
{
    if (FTypeIniName != asCustom)
        return FConfigFolder.empty() ? FConfigFolder : FConfigFolder / (FExeBaseName + ".ini");
    // A bare name lives with the settings, not wherever the program was started from.
    const std::filesystem::path custom(FIniFileName);
    return custom.is_absolute() || FConfigFolder.empty() ? custom : FConfigFolder / custom;
}

std::string SettingsStore::Read(const std::string& key, const std::string& def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.Read(FMainAppRegKey, key);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : def;
}

int32_t SettingsStore::Read(const std::string& key, int32_t def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.Read(FMainAppRegKey, key);
    if (!value || !std::holds_alternative<std::string>(*value))
        return def;
    return parseInt32(std::get<std::string>(*value)).value_or(def);
}

bool SettingsStore::Read(const std::string& key, bool def) const
{
    if (key.empty())
        return def;
    const auto value = FSettings.Read(FMainAppRegKey, key);
    return value && std::holds_alternative<int32_t>(*value) ? std::get<int32_t>(*value) != 0 : def;
}

bool SettingsStore::Write(const std::string& key, const std::string& value)
{
    return !key.empty() && FSettings.Write(FMainAppRegKey, key, value);
}

bool SettingsStore::Write(const std::string& key, int32_t value)
{
    return !key.empty() && FSettings.Write(FMainAppRegKey, key, std::to_string(value));
}

bool SettingsStore::Write(const std::string& key, bool value)
{
    return !key.empty() && FSettings.Write(FMainAppRegKey, key, int32_t{value ? 1 : 0});
}

int32_t SettingsStore::ReadPosValue(const std::string& name, int32_t def) const
{
    const auto value = FSettings.Read(AppRegKey(), name);
    if (!value || !std::holds_alternative<std::string>(*value))
        return def;
    return parseInt32(std::get<std::string>(*value)).value_or(def);
}

void SettingsStore::SavePosValue(const std::string& name, int32_t value)
{
    FSettings.Write(AppRegKey(), name, std::to_string(value));
}

void SettingsStore::RestorePos()
{
    bPosCanSave = true;
    FormWindow& form = FMasterForm;
    const IniFile ini(IniFilePath());
    const auto read = [&](const char* name, int32_t def) {
        return FUseRegistry ? ReadPosValue(name, def) : ini.ReadInteger(form.Name(), name, def);
    };
    // The INI file keeps no window state.
    if (FUseRegistry && ReadPosValue("maximized", 0) == wsMaximized) {
        form.SetWindowState(wsMaximized);
    } else {
        if (!FRestoreOnlyPosition) {
            form.SetWidth(read("Width", form.Width()));
            form.SetHeight(read("Height", form.Height()));
        }
        // Without a stored position the window is centred on the primary screen.
        form.SetTop(read("Top", (form.ScreenHeight() - form.Height()) / 2));
        form.SetLeft(read("Left", (form.ScreenWidth() - form.Width()) / 2));
    }
    bWasReadPos = true;
}

void SettingsStore::SavePos()
{
    if (!bWasReadPos)
        return;
    const FormWindow& form = FMasterForm;
    if (FUseRegistry) {
        SavePosValue("maximized", form.WindowState());
        SavePosValue("Width", form.Width());
        SavePosValue("Height", form.Height());
        SavePosValue("Top", form.Top());
        SavePosValue("Left", form.Left());
    } else {
        IniFile ini(IniFilePath());
        ini.WriteInteger(form.Name(), "Top", form.Top());
        ini.WriteInteger(form.Name(), "Left", form.Left());
        ini.WriteInteger(form.Name(), "Width", form.Width());
        ini.WriteInteger(form.Name(), "Height", form.Height());
    }
}

std::string SettingsStore::RunEntry() const
{
    if (!TrimText(FCustomRunAppName).empty())
        return std::filesystem::path(TrimText(FCustomRunAppName)).stem().string();
    return RunEntryName(FProgramPath);
}

bool SettingsStore::StartWithWindows() const { return LogonStart::exists(FConfigHome, RunEntry()); }

void SettingsStore::SetStartWithWindows(bool v)
{
    // Compared with the entry as it is now, so that switching it off always removes it.
    if (FConfigHome.empty() || v == StartWithWindows())
        return;
    if (v)
        LogonStart::write(FConfigHome, RunEntry(),
                            TrimText(FCustomRunAppName).empty() ? FProgramPath : FCustomRunAppName);
    else
        LogonStart::remove(FConfigHome, RunEntry());
}

void SettingsStore::InstallFormHooks()
{
    if (FHooksInstalled)
        return;
    FHooksInstalled = true;
    FSaveFormShow = FMasterForm.OnShow;
    FSaveFormDestroy = FMasterForm.OnDestroy;
    FMasterForm.OnShow = [this](FormWindow* Sender) {
        RestorePos();
        if (FSaveFormShow)
            FSaveFormShow(Sender);
    };
    FMasterForm.OnDestroy = [this](FormWindow* Sender) {
        // A window that was never shown has no placement worth keeping.
        if (bPosCanSave)
            SavePos();
        if (FSaveFormDestroy)
            FSaveFormDestroy(Sender);
    };
}

void SettingsStore::RemoveFormHooks()
{
    if (!FHooksInstalled)
        return;
    FMasterForm.OnShow = FSaveFormShow;
    FMasterForm.OnDestroy = FSaveFormDestroy;
    FHooksInstalled = false;
}
