#pragma once
#include <optional>
#include <string>

// Asked by an upload once the board is identified, before anything is erased: whether
// the board may be written (a station that could not record it refuses it). An
// implementation is called from the worker threads of a batch at once.
class BoardGate {
public:
    virtual ~BoardGate() = default;
    // Why the board (its unique id; empty when not known) is not to be touched; nothing
    // when it may be.
    virtual std::optional<std::string> refusalFor(const std::string& uniqueId) = 0;
};
