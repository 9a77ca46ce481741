#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What an upload learned of the board before it erased anything: the facts a record of
// the board keeps.
struct BoardIdentity {
    std::string chipId;   // the product id as GET ID gave it ("413")
    std::string chipName; // from the device table; empty when it is not there
    std::optional<unsigned char> bootloaderVersion; // as GET gave it: 0x31 is version 3.1
    // The 96-bit unique device id as 24 upper-case hex digits, bits 95 to 0 (the third
    // word first); empty when it was not read: uniqueIdMissing says why, or is empty too
    // when the run was not asked to read it.
    std::string uniqueId;
    std::string uniqueIdMissing;
};
