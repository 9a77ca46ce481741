#pragma once
#include "FormWindow.h"
#include "IniFile.h"
#include "ProgramNames.h"
#include "SettingKey.h"
#include "SettingsFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

enum TApplicationIniName { asAppIniName, asCustom };

// A window's settings store: the program's named settings per user (texts, integers,
// Booleans, each read with a default), and the owner window's position, size and
// maximized state, restored when it is shown and saved when it is destroyed.
//
// The store is one JSON file per user, <config home>/<ExeBaseName>/settings.json, whose
// keys are the registry-style paths "\Software\<ExeBaseName>" (the settings) and
// "\Software\<ExeBaseName>\<window name>" (placement). Integers are kept as decimal text
// and Booleans as the integers 1 and 0, so a value read as the wrong kind gives the default.
// Every failure reads as the default or returns false; nothing is ever thrown or shown.
class SettingsStore {
public:
    static constexpr const char* AutomaticIniName = "[ApplicationExeName.ini]";

    // programPath names the store (ExeBaseName) and is what start at log-on runs.
    explicit SettingsStore(FormWindow& Owner, std::string programPath = currentProgramPath());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // What is wrong with the settings file, for the user to hear once; nothing when it is fine.
    std::optional<std::string> SettingsProblem() const { return FSettings.Problem(); }

    // Chains the placement into the owner's events; call once the window has set its own handlers,
    // which then run after the store's part.
    void Loaded();

    bool RestoreOnlyPosition() const { return FRestoreOnlyPosition; }
    void SetRestoreOnlyPosition(bool v) { FRestoreOnlyPosition = v; }
    const std::string& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const std::string& v);
    TApplicationIniName TypeIniName() const { return FTypeIniName; }
    void SetTypeIniName(TApplicationIniName v);
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool v) { FUseRegistry = v; }
    // Start at log-on, as an XDG autostart entry.
    bool StartWithWindows() const;
    void SetStartWithWindows(bool v);
    const std::string& CustomRunAppName() const { return FCustomRunAppName; }
    void SetCustomRunAppName(std::string v) { FCustomRunAppName = std::move(v); }

    std::string Read(const std::string& key, const std::string& def) const;
    std::string Read(const std::string& key, const char* def) const { return Read(key, std::string(def)); }
    int32_t Read(const std::string& key, int32_t def) const;
    bool Read(const std::string& key, bool def) const;
    bool Write(const std::string& key, const std::string& value);
    bool Write(const std::string& key, const char* value) { return Write(key, std::string(value)); }
    bool Write(const std::string& key, int32_t value);
    bool Write(const std::string& key, bool value);
    // The same through a program's table of settings, which names each value's default once.
    std::string Read(const TextSetting& setting) const { return Read(setting.name, setting.fallback); }
    int32_t Read(const IntegerSetting& setting) const { return Read(setting.name, setting.fallback); }
    bool Read(const BooleanSetting& setting) const { return Read(setting.name, setting.fallback); }
    bool Write(const TextSetting& setting, const std::string& value) { return Write(setting.name, value); }
    bool Write(const IntegerSetting& setting, int32_t value) { return Write(setting.name, value); }
    bool Write(const BooleanSetting& setting, bool value) { return Write(setting.name, value); }

    void SavePos();
    void RestorePos();

    const std::string& ExeBaseName() const { return FExeBaseName; }
    const std::string& MainAppRegKey() const { return FMainAppRegKey; }
    // The owner's placement key, as it is now.
    std::string AppRegKey() const;
    const std::filesystem::path& SettingsPath() const { return FSettings.Path(); }

private:
    // The INI file that placement uses when UseRegistry is false.
    std::filesystem::path IniFilePath() const;
    int32_t ReadPosValue(const std::string& name, int32_t def) const;
    void SavePosValue(const std::string& name, int32_t value);
    std::string RunEntry() const;
    void InstallFormHooks();
    void RemoveFormHooks();

    FormWindow& FMasterForm;
    std::string FProgramPath;
    std::string FExeBaseName;
    std::filesystem::path FConfigHome;
    std::filesystem::path FConfigFolder;
    std::string FMainAppRegKey;
    SettingsFile FSettings;
    bool FRestoreOnlyPosition = false;
    std::string FIniFileName = AutomaticIniName;
    TApplicationIniName FTypeIniName = asAppIniName;
    bool FUseRegistry = true;
    std::string FCustomRunAppName;
    bool bWasReadPos = false;
    bool bPosCanSave = false;
    bool FHooksInstalled = false;
    FormWindow::TNotifyEvent FSaveFormShow;
    FormWindow::TNotifyEvent FSaveFormDestroy;
};
