// Where a module search sends the access word: never twice to one network.
#include "FakeAdapterSource.h"
#include "ModuleSearch.h"

#include <gtest/gtest.h>

namespace {

using Addresses = std::vector<std::string>;

TEST(SearchAddresses, TheChosenNetworksOwnAddressOnlyBesideAnotherBroadcast)
{
    FakeAdapterSource source;
    AdapterRecord lan = adapter("eth0", "", "127.0.1.1");
    lan.ips = {{"127.0.1.20", "127.0.1.255"}};
    source.records = {lan};
    struct Case {
        const char* broadcast;
        const char* localIp;
        Addresses expected;
    };
    for (const Case& c : {
             // Bound to a local address, the limited broadcast already leaves on that address's network.
             Case{"255.255.255.255", "127.0.1.20", {"255.255.255.255"}},
             Case{"127.255.255.255", "127.0.1.20", {"127.255.255.255", "127.0.1.255"}},
             Case{"127.0.1.255", "127.0.1.20", {"127.0.1.255"}},
             Case{"127.255.255.255", "", {"127.255.255.255"}},
             Case{"127.255.255.255", "127.0.9.9", {"127.255.255.255"}},
         }) {
        EXPECT_EQ(searchAddresses(source, c.broadcast, c.localIp), c.expected) << c.broadcast << " from " << c.localIp;
    }
}

} // namespace
