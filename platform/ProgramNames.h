#pragma once
#include <filesystem>
#include <string>

// The file of the running program ("/usr/bin/RoZevuvivuzuVEZ32", C:\Tools\RoZevuvivuzuVEZ32.exe).
std::string currentProgramPath();
// The program file's name without its folder and without ".exe" where it ends in that
// (letter case ignored): "RoZevuvivuzuVEZ32.exe" and "RoZevuvivuzuVEZ32" both give RoZevuvivuzuVEZ32.
std::string exeBaseName(const std::string& programPath);
// The program file's name without its folder, cut before its first ".exe"; the whole name without one.
std::string runEntryName(const std::string& programPath);
// Where per-user settings go: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; on Windows the roaming application data folder.
std::filesystem::path configHome();
// Where per-user state goes (files kept between runs, not settings): $XDG_STATE_HOME when
// it is an absolute path, else ~/.local/state; on Windows the settings' folder.
std::filesystem::path stateHome();
