#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <optional>
#include <string>

// The kinds of firmware file the tool reads.
enum class ImageKind { Hex, Bin, Elf, Srec };

// The kind a file's name says: .hex; .bin; .elf, .axf, .out; .srec, .s19, .s28, .s37,
// .mot (letter case ignored). Nothing for any other name.
std::optional<ImageKind> imageKindOfName(const std::string& path);
// The kind a file's first bytes say: the ELF magic, "S0" to "S9", ':'. Nothing when they
// say none of these, or the file cannot be read.
std::optional<ImageKind> imageKindOfContents(const std::string& path);
// By name, else by contents, else Intel HEX (whose reader refuses what is not HEX: a
// file is never written raw unless it is named or declared so).
ImageKind imageKindOf(const std::string& path);

// Reads and checks a file of that kind; a raw image is placed at address, the others
// carry their own addresses and may hold nothing below it.
ImageLoad loadImage(ImageKind kind, const std::string& path, uint32_t address);
