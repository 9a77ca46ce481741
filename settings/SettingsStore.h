#pragma once
#include "FormWindow.h"
#include "ProgramNames.h"
#include "SettingKey.h"
#include "SettingsFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

// A window's settings store: the program's named settings per user (texts, integers,
// Booleans, each read with a default), and the owner window's position, size and
// maximized state, restored when it is shown and saved when it is destroyed.
//
// The store is one JSON file per user, <config home>/<exeBaseName>/settings.json, whose
// keys are the registry-style paths "\Software\<exeBaseName>" (the settings) and
// "\Software\<exeBaseName>\<window name>" (placement). Integers are kept as decimal text
// and Booleans as the integers 1 and 0, so a value read as the wrong kind gives the default.
// Every failure reads as the default or returns false; nothing is ever thrown or shown.
class SettingsStore {
public:
    // programPath names the store (exeBaseName) and is what start at log-on runs.
    explicit SettingsStore(FormWindow& owner, std::string programPath = currentProgramPath());
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // What is wrong with the settings file, for the user to hear once; nothing when it is fine.
    std::optional<std::string> settingsProblem() const { return FSettings.problem(); }

    // From now on the owner's placement is restored when it is shown and saved when it goes.
    void loaded() { FLoaded = true; }
    // The owner calls these from its show event (not one from the task bar) and its destructor.
    void windowShown();
    void windowDestroyed();

    bool restoreOnlyPosition() const { return FRestoreOnlyPosition; }
    void setRestoreOnlyPosition(bool v) { FRestoreOnlyPosition = v; }
    // Start at log-on, as an XDG autostart entry.
    bool startWithWindows() const;
    void setStartWithWindows(bool v);
    const std::string& customRunAppName() const { return FCustomRunAppName; }
    void setCustomRunAppName(std::string v) { FCustomRunAppName = std::move(v); }

    std::string read(const std::string& key, const std::string& def) const;
    std::string read(const std::string& key, const char* def) const { return read(key, std::string(def)); }
    int32_t read(const std::string& key, int32_t def) const;
    bool read(const std::string& key, bool def) const;
    bool write(const std::string& key, const std::string& value);
    bool write(const std::string& key, const char* value) { return write(key, std::string(value)); }
    bool write(const std::string& key, int32_t value);
    bool write(const std::string& key, bool value);
    // The same through a program's table of settings, which names each value's default once.
    std::string read(const TextSetting& setting) const { return read(setting.name, setting.fallback); }
    int32_t read(const IntegerSetting& setting) const { return read(setting.name, setting.fallback); }
    bool read(const BooleanSetting& setting) const { return read(setting.name, setting.fallback); }
    bool write(const TextSetting& setting, const std::string& value) { return write(setting.name, value); }
    bool write(const IntegerSetting& setting, int32_t value) { return write(setting.name, value); }
    bool write(const BooleanSetting& setting, bool value) { return write(setting.name, value); }

    void savePos();
    void restorePos();

    const std::string& exeBaseName() const { return FExeBaseName; }
    const std::string& mainAppRegKey() const { return FMainAppRegKey; }
    // The owner's placement key.
    std::string appRegKey() const;
    const std::filesystem::path& settingsPath() const { return FSettings.path(); }

private:
    int32_t readPosValue(const std::string& name, int32_t def) const;
    void savePosValue(const std::string& name, int32_t value);
    std::string runEntry() const;

    FormWindow& FMasterForm;
    std::string FProgramPath;
    std::string FExeBaseName;
    std::filesystem::path FConfigHome;
    std::filesystem::path FConfigFolder;
    std::string FMainAppRegKey;
    SettingsFile FSettings;
    bool FRestoreOnlyPosition = false;
    std::string FCustomRunAppName;
    bool FWasReadPos = false;
    bool FPosCanSave = false;
    bool FLoaded = false;
};
