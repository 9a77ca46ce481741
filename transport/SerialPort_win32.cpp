/*
 * Windows side of SerialPort, built on the Comm API: CreateFileW without sharing gives exclusive
 * access, a DCB sets the line format, and COMMTIMEOUTS bound ReadFile and WriteFile or make them
 * return at once. ReadFile cannot report readiness without consuming input, so waitReadable reads
 * one byte into FReadAhead, and recvPacket and discardInput take that byte first. config sets the
 * write time-out once; setReadWait rewrites only the read fields afterwards, so the two settings
 * coexist.
 */
#include "SerialPort.h"

#include "CommState_win32.h"
#include "SystemErrorText.h"
#include "VisibleText.h"
#include "WideText.h"

#include <windows.h>

#include <cctype>
#include <chrono>

namespace {
HANDLE systemHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// COM1..COM9 open by their names; higher numbers only through the device namespace,
// so every COMn gets it. Other names (\\.\COM10, Z:\dev\pts\3 under Wine) go as typed.
std::string devicePath(const std::string& name)
{
    // Matches COM followed only by digits, in any case: "com3" becomes \\.\com3 and "COM10"
    // becomes \\.\COM10, while "COM" alone or "COM1a" pass unchanged.
    if (name.size() > 3 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'O' || name[1] == 'o') &&
        (name[2] == 'M' || name[2] == 'm') && name.find_first_not_of("0123456789", 3) == std::string::npos)
        return "\\\\.\\" + name;
    return name;
}

// Reads wait for the first byte up to waitMs (0: return at once with what is there).
bool setReadWait(HANDLE handle, DWORD waitMs)
{
    COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(handle, &timeouts))
        return false;
    // An interval of MAXDWORD with zero total time-outs makes ReadFile return at once with what is
    // buffered; otherwise ReadFile waits up to waitMs in total.
    timeouts.ReadIntervalTimeout = waitMs == 0 ? MAXDWORD : 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = waitMs;
    return ::SetCommTimeouts(handle, &timeouts) != 0;
}
}

void SerialPort::setSystemError(int err, const std::string& what)
{
    FResult = LinkResult::fromSystem(err, what + " " + FShownName + ": " + systemErrorText(static_cast<DWORD>(err)));
}

void SerialPort::connect(const std::string& portName)
{
    if (FHandle != -1)
        close();
    FShownName = visibleText(portName);
    // A byte left from an earlier port must not be delivered as this port's data.
    FReadAhead.clear();
    // No sharing: Windows refuses a port another program holds.
    const HANDLE handle = ::CreateFileW(wideFromUtf8(devicePath(portName)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        // Both codes are reported as the port being held by another program; every other failure
        // is reported as a missing port with the system's text.
        if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION)
            setError(LinkResult::Kind::Refused, "Port " + FShownName + " is in use by another program",
                     static_cast<int>(err));
        else
            setError(LinkResult::Kind::Refused, "Port " + FShownName + " does not exist (" + systemErrorText(err) + ")",
                     static_cast<int>(err));
        return;
    }
    DCB state{};
    state.DCBlength = sizeof state;
    // GetCommState fails on a handle that is not a comm device, so it doubles as the check that
    // the name is a serial port.
    if (!::GetCommState(handle, &state)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(handle);
        setError(LinkResult::Kind::Refused, FShownName + " is not a serial port", static_cast<int>(err));
        return;
    }
    FHandle = reinterpret_cast<std::intptr_t>(handle);
    // A pseudo-terminal under Wine has no modem lines: carry on without them.
    if (!FLinesDriveBoard) {
        ::EscapeCommFunction(handle, SETRTS);
        ::EscapeCommFunction(handle, SETDTR);
    }
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    setOk();
}

// Starts from the DCB read from the device, so fields not set here keep the driver's values. Data
// bits outside 5..8 become 8, parity letters other than 'E' and 'O' mean none, and any stop-bit
// count but 2 means one.
void fillCommState(DCB& state, const LineFormat& format, bool linesDriveBoard)
{
    const int bits = format.dataBits;
    state.BaudRate = static_cast<DWORD>(format.baud);
    state.ByteSize = static_cast<BYTE>(bits >= 5 && bits <= 8 ? bits : 8);
    state.Parity = format.parity == 'E' ? EVENPARITY : format.parity == 'O' ? ODDPARITY : NOPARITY;
    state.StopBits = format.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = state.Parity != NOPARITY;
    state.fOutxCtsFlow = format.hardFlow;
    state.fOutxDsrFlow = FALSE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = format.softFlow;
    state.fInX = format.softFlow;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    // With fAbortOnError FALSE, a line error does not stop later reads and writes until
    // ClearCommError is called.
    state.fAbortOnError = FALSE;
    // Lines that drive a board keep their state; otherwise both stay asserted.
    if (!linesDriveBoard) {
        state.fDtrControl = DTR_CONTROL_ENABLE;
        state.fRtsControl = format.hardFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    } else if (state.fRtsControl == RTS_CONTROL_HANDSHAKE || state.fRtsControl == RTS_CONTROL_TOGGLE) {
        state.fRtsControl = RTS_CONTROL_ENABLE;
    }
}

void SerialPort::config(const LineFormat& format)
{
    const int baud = format.baud;
    if (refusedWhileClosed(true))
        return;
    if (baud <= 0) {
        setError(LinkResult::Kind::BadArgument, "Invalid bit rate " + std::to_string(baud) + " for " + FShownName,
                 ERROR_INVALID_PARAMETER);
        return;
    }
    const HANDLE handle = systemHandle(FHandle);
    DCB state{};
    state.DCBlength = sizeof state;
    if (!::GetCommState(handle, &state)) {
        setSystemError(static_cast<int>(::GetLastError()), "Cannot read the settings of");
        return;
    }
    fillCommState(state, format, FLinesDriveBoard);
    if (!::SetCommState(handle, &state)) {
        const DWORD err = ::GetLastError();
        // A port whose parity does not read back (a pseudo-terminal under Wine) is
        // still used when the rest took effect, as on Linux.
        DCB now{};
        now.DCBlength = sizeof now;
        // A failed SetCommState is accepted when a fresh read shows rate, byte size and stop bits
        // as asked; parity is not compared. Otherwise the SetCommState error is reported, not that
        // of the re-read.
        if (!::GetCommState(handle, &now) || now.BaudRate != state.BaudRate || now.ByteSize != state.ByteSize ||
            now.StopBits != state.StopBits) {
            setSystemError(static_cast<int>(err), "Cannot set " + std::to_string(baud) + " bit/s on");
            return;
        }
    }
    COMMTIMEOUTS timeouts{};
    // Reads return at once until setReadWait changes them; a negative write time-out becomes 0,
    // which with a zero multiplier means writes have no time limit.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(FWriteTimeout < 0 ? 0 : FWriteTimeout);
    if (!::SetCommTimeouts(handle, &timeouts)) {
        setSystemError(static_cast<int>(::GetLastError()), "Cannot set the time-outs of");
        return;
    }
    // Bytes that came in at the old settings go with them.
    ::PurgeComm(handle, PURGE_RXCLEAR);
    // The read-ahead byte arrived at the old settings too, so it is dropped along with the purged
    // input.
    FReadAhead.clear();
    setOk();
}

void SerialPort::sendString(const std::string& bytes)
{
    if (refusedWhileClosed())
        return;
    // config set the write time-out; the read waits change only the read fields.
    size_t sent = 0;
    while (sent < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(systemHandle(FHandle), bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &written,
                         nullptr)) {
            setSystemError(static_cast<int>(::GetLastError()), "Write failed on");
            return;
        }
        // When the write time-out runs out, WriteFile can succeed with fewer bytes: zero counts as
        // the time-out, and a partial count continues the loop.
        if (written == 0) {
            setError(LinkResult::Kind::TimedOut, "Timeout during operation");
            return;
        }
        sent += written;
    }
    setOk();
}

// Reads one byte within ms into the read-ahead: the system cannot wait for input otherwise.
bool SerialPort::waitReadable(int ms)
{
    // A byte already held counts as readable without touching the device.
    if (!FReadAhead.empty())
        return true;
    const HANDLE handle = systemHandle(FHandle);
    if (!setReadWait(handle, static_cast<DWORD>(ms < 0 ? 0 : ms)))
        return false;
    char byte;
    DWORD got = 0;
    // A time-out may end a read a little early: wait out the rest of ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // Each read that returns empty re-arms the wait with the time left; e.g. with ms 100 and a
    // read that gives up after 95 ms, a 5 ms wait is set for one more try. A failing ReadFile ends
    // the wait with false.
    while (::ReadFile(handle, &byte, 1, &got, nullptr) && got == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !setReadWait(handle, static_cast<DWORD>(left)))
            return false;
    }
    if (got == 0)
        return false;
    FReadAhead.push_back(byte);
    return true;
}

std::string SerialPort::recvPacket(int ms)
{
    if (refusedWhileClosed())
        return {};
    if (!waitReadable(ms)) {
        setError(LinkResult::Kind::TimedOut, "Timeout during operation");
        return {};
    }
    // A moved-from string is valid but unspecified, so the next line clears it explicitly.
    std::string data = std::move(FReadAhead);
    FReadAhead.clear();
    const HANDLE handle = systemHandle(FHandle);
    // If immediate reads cannot be set, only the read-ahead byte is returned, still as success.
    if (setReadWait(handle, 0)) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            data.append(buffer, got);
            // A short read means the driver's buffer is drained.
            if (got < sizeof buffer)
                break;
        }
    }
    setOk();
    return data;
}

size_t SerialPort::discardInput()
{
    // The read-ahead byte counts as dropped even when the device itself cannot be read.
    size_t dropped = FReadAhead.size();
    FReadAhead.clear();
    if (FHandle == -1 || !setReadWait(systemHandle(FHandle), 0))
        return dropped;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(systemHandle(FHandle), buffer, sizeof buffer, &got, nullptr) && got > 0)
        dropped += got;
    return dropped;
}

int SerialPort::setModemLine(ModemLine line, bool asserted)
{
    if (FLineDriver)
        return FLineDriver->set(line, asserted);
    if (FHandle == -1)
        return ERROR_INVALID_HANDLE;
    const DWORD function = line == ModemLine::Rts ? (asserted ? SETRTS : CLRRTS) : (asserted ? SETDTR : CLRDTR);
    // Callers get GetLastError codes here, where the Linux build returns errno values.
    return ::EscapeCommFunction(systemHandle(FHandle), function) ? 0 : static_cast<int>(::GetLastError());
}

std::string SerialPort::lowLatencyMissing() const { return {}; }

void SerialPort::close()
{
    if (FHandle == -1)
        return;
    const HANDLE handle = systemHandle(FHandle);
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    if (!FLinesDriveBoard) {
        ::EscapeCommFunction(handle, CLRRTS);
        ::EscapeCommFunction(handle, CLRDTR);
    }
    ::CloseHandle(handle);
    FHandle = -1;
    // Clearing it makes discardInput on a closed port report 0 bytes.
    FReadAhead.clear();
}
