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
    // The next number for the board with this unique id (empty: not known), held until
    // its lease is kept or ends; nothing, with error, when the counter cannot be read (or
    // a wait for it ended because stopAsked said so).
    virtual std::unique_ptr<Lease> take(const std::string& uniqueId, const std::function<bool()>& stopAsked,
                                        std::string& error) = 0;
};

// The refusals every counter gives before the erase: a board whose unique id (which the
// chip has) could not be read may have a number already; one has a number (as source says).
inline std::string unreadUniqueIdRefusal(const std::string& unread)
{
    return "the board's unique id could not be read (" + unread +
           "), so whether it has a serial number already cannot be told: --reserialise numbers it anyway";
}
inline std::string numberedAlreadyRefusal(const std::string& uniqueId, uint64_t number, const std::string& source)
{
    return "the board " + uniqueId + " has serial number " + std::to_string(number) + " already (" + source +
           " says so): --reserialise gives it another";
}

// Where and how an upload writes a serial number after the image is verified.
struct SerialNumberPlan {
    uint32_t address = 0;
    SerialNumberFormat format;
    std::shared_ptr<SerialNumbers> numbers;
};
