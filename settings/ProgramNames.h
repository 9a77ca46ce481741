#pragma once
#include <filesystem>
#include <string>

// The file of the running program ("/usr/bin/RoZevuvivuzuVEZ32").
std::string currentProgramPath();
// The program file's name without its folder and without ".exe" where it ends in that
// (letter case ignored): "RoZevuvivuzuVEZ32.exe" and "RoZevuvivuzuVEZ32" both give RoZevuvivuzuVEZ32.
std::string ExeBaseName(const std::string& programPath);
// The program file's name without its folder, cut before its first ".exe"; the whole name without one.
std::string RunEntryName(const std::string& programPath);
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path configHome();
