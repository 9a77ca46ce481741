// The listing and the monitor on this machine's own udev.
#include "LibUdev.h"
#include "PortList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RealUdev, ListsSerialPortsButNoPseudoTerminal)
{
    // A machine without serial ports lists none; either way a pseudo-terminal is not one.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string pty = ::ptsname(master);

    LibUdevSource source;
    PortList ports(source);
    const auto& names = ports.availableComPorts();
    EXPECT_EQ(std::count(names.begin(), names.end(), pty), 0);
    for (const auto& name : names) {
        struct stat node {};
        EXPECT_EQ(::stat(name.c_str(), &node), 0) << name;
        EXPECT_TRUE(S_ISCHR(node.st_mode)) << name;
        EXPECT_EQ(name.rfind("/dev/pts/", 0), std::string::npos) << name;
        EXPECT_NE(name, "/dev/console");
        EXPECT_NE(name, "/dev/ptmx");
    }
    ::close(master);
}

TEST(RealUdev, TheMonitorOpensAndNeverBlocks)
{
    LibUdevMonitor monitor;
    EXPECT_GE(monitor.fd(), 0);
    // Whatever is waiting is handed out; then the empty monitor answers at once.
    int received = 0;
    while (monitor.receive() && received < 1000)
        ++received;
    EXPECT_LT(received, 1000);
}

} // namespace
