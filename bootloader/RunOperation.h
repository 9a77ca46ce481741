#pragma once
#include "BootCmd.h"

// What a command run does: one bootloader command, a board control, or a read of the
// option bytes. The bytes each sends are the engine's business (Opcode).
enum class RunOperation {
    None,
    Get,
    GetVersion,
    GetId,
    Read,   // read memory back into a file
    Go,
    Upload, // erase, write, verify, and what goes with them
    Erase,
    WriteProtect, // the setup's protectSectors
    WriteUnprotect,
    ReadoutProtect,
    ReadoutUnprotect, // erases the whole flash
    HardReset,
    Boot0High,
    Boot0Low,
    ReadOptionBytes, // READ MEMORY of the chip's option byte area, decoded
};

// The command byte and the log's name of the four protection operations.
constexpr Opcode protectionOpcode(RunOperation protection)
{
    switch (protection) {
    case RunOperation::ReadoutProtect: return Opcode::ReadoutProtect;
    case RunOperation::ReadoutUnprotect: return Opcode::ReadoutUnprotect;
    case RunOperation::WriteProtect: return Opcode::WriteProtect;
    default: return Opcode::WriteUnprotect;
    }
}

constexpr const char* protectionName(RunOperation protection)
{
    switch (protection) {
    case RunOperation::ReadoutProtect: return "READOUT PROTECT";
    case RunOperation::ReadoutUnprotect: return "READOUT UNPROTECT";
    case RunOperation::WriteProtect: return "WRITE PROTECT";
    default: return "WRITE UNPROTECT";
    }
}
