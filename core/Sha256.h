#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The SHA-256 of a file's bytes (FIPS 180-4), for a record of which image a board got.
class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hexDigest();

    static std::string hexOf(std::string_view bytes);

private:
    void addBlock(const uint8_t* block);

    uint32_t FState[8];
    uint8_t FBuffer[64];
    size_t FBuffered = 0;
    uint64_t FLength = 0; // bytes added
};
