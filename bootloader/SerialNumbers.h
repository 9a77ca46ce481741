#pragma once
#include "SerialNumberFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Where an upload's serial numbers come from: a counter the front end keeps (shared by
// stations, taken under a lock). The runs of a batch call it from their worker threads
// at once: an implementation is safe to call from several threads.
class SerialNumbers {
public:
    // One number, held for one board: kept once the board holds it; given back (the
    // counter as it was) when the lease ends unkept.
    class Lease {
    public:
        virtual ~Lease() = default;
        virtual uint64_t number() const = 0;
        // The board holds the number, or may (its write went out and was not refused): the
        // counter moves past it, so that no other board gets it. The reason when it cannot.
        virtual std::optional<std::string> keep() = 0;
    };

    virtual ~SerialNumbers() = default;
    // Why the board with this unique id (empty: not known) is given no number: it has
    // one already, or (unread: why its id, which the chip has, could not be read) it may
    // have one. Nothing when it may be given one.
    virtual std::optional<std::string> refusalFor(const std::string& uniqueId, const std::string& unread) = 0;
    // The next number, held until its lease is kept or ends; nothing, with error, when
    // the counter cannot be read (or a wait for it ended because stopAsked said so).
    virtual std::unique_ptr<Lease> take(const std::function<bool()>& stopAsked, std::string& error) = 0;
};

// Where and how an upload writes a serial number after the image is verified.
struct SerialNumberPlan {
    uint32_t address = 0;
    SerialNumberFormat format;
    std::shared_ptr<SerialNumbers> numbers;
};
