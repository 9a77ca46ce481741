// The bridge controller with simulated modules on loopback: searches, link checks,
// the connect state and the close guard.
#include "BridgeController.h"
#include "ChildProcess.h"
#include "EventLoop.h"
#include "SelfFreeingThread.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono_literals;

// No adapters: the loopback broadcast alone is searched.
class NoAdapters : public AdapterSource {
public:
    AdapterListing getAdapters(std::vector<AdapterRecord>& records) override
    {
        records.clear();
        return {AdapterListing::Kind::NoAdapter};
    }
};

class RecordingForm : public CloseGuardWindow {
public:
    std::vector<std::string> calls;
    void setWindowEnabled(bool enabled) override { calls.push_back(enabled ? "enabled" : "disabled"); }
    void setAlphaBlend(bool on, int value) override { calls.push_back("alpha " + std::to_string(on) + " " + std::to_string(value)); }
    void showWaitMessage(const std::string& text) override { calls.push_back("message " + text); }
};

struct Module {
    std::string ip;
    std::string kind;
    std::string fault; // --module-fault value, or empty
    std::string name{}; // --name value, or empty for the simulator's own
    std::vector<std::string> more{}; // further simulator options
};

// Every report as one line, with the status kinds and search ends by name.
class Controller : public ::testing::Test, public BridgeObserver {
protected:
    void SetUp() override
    {
        controller = std::make_unique<BridgeController>(loop, &form, std::make_unique<NoAdapters>());
        controller->setBroadcastAddress("127.255.255.255");
        controller->setLocalIp("127.0.0.1");
        controller->setObserver(this);
    }
    void bridgeStatus(const BridgeStatus& status) override
    {
        static const std::map<BridgeStatus::Kind, const char*> names = {
            {BridgeStatus::Kind::Connected, "connected"},       {BridgeStatus::Kind::Disconnected, "disconnected"},
            {BridgeStatus::Kind::TimedOut, "timed out"},       {BridgeStatus::Kind::SearchFailed, "search failed"},
            {BridgeStatus::Kind::ThreadFailed, "thread failed"}, {BridgeStatus::Kind::SocketFailed, "socket failed"},
            {BridgeStatus::Kind::Busy, "busy"}};
        events.push_back("status " + status.text + " (" + names.at(status.kind) + ")");
    }
    void linkConnecting() override { events.push_back("connecting"); }
    void linkChanged(bool up) override
    {
        connectResult = up;
        events.push_back(std::string("connect ") + (up ? "up" : "down"));
    }
    void modulesFound(const std::vector<ModuleListItem>& list) override
    {
        modules = list;
        events.push_back("list " + std::to_string(list.size()));
    }
    void searchEnded(const SearchEnd& end) override
    {
        ended = true;
        const char* kind = end.kind == SearchEnd::Kind::Listed      ? "listed"
                           : end.kind == SearchEnd::Kind::NoneFound ? "none found"
                                                                    : "failed";
        events.push_back(std::string("end ") + kind + " " + std::to_string(end.count));
    }
    void workerNote(const std::string& line) override { events.push_back("debug " + line); }
    void closeWaitsForSearch() override { events.push_back("close waits"); }

    void TearDown() override
    {
        controller.reset();
        loop.close();
        EXPECT_TRUE(SelfFreeingThread::waitAllEnded(10s));
    }
    void start(const std::vector<Module>& list)
    {
        for (const auto& m : list) {
            std::vector<std::string> args = {simPath(), "wifi", "--ip", m.ip, "--data-port", "9000", "--kind", m.kind};
            if (!m.fault.empty())
                args.insert(args.end(), {"--module-fault", m.fault});
            if (!m.name.empty())
                args.insert(args.end(), {"--name", m.name});
            args.insert(args.end(), m.more.begin(), m.more.end());
            sims.push_back(std::make_unique<ChildProcess>(args));
            ASSERT_TRUE(sims.back()->waitForLine("MODULE"));
        }
    }
    void search()
    {
        controller->getWifiModulesList();
        ASSERT_TRUE(loop.runUntil([this] { return ended; }, 20s));
    }
    // Once every worker has ended, whatever they posted is queued: run it all.
    void runWhatTheWorkersLeft()
    {
        ASSERT_TRUE(SelfFreeingThread::waitAllEnded(20s));
        loop.runUntil([] { return false; }, 0ms);
    }
    void connect(const std::string& ip)
    {
        connectResult.reset();
        controller->setRemoteIp(ip);
        controller->setWifiActive(true);
        ASSERT_TRUE(loop.runUntil([this] { return connectResult.has_value(); }, 20s));
    }

    EventLoop loop;
    RecordingForm form;
    std::unique_ptr<BridgeController> controller;
    std::vector<std::unique_ptr<ChildProcess>> sims;
    std::vector<std::string> events;
    std::vector<ModuleListItem> modules;
    std::optional<bool> connectResult;
    bool ended = false;
};

TEST_F(Controller, SearchListsCheckedModulesSortedAsText)
{
    start({{"127.0.0.9", "at", ""}, {"127.0.0.10", "at", ""}, {"127.0.0.21", "esp", ""}});
    search();
    EXPECT_EQ(events, (std::vector<std::string>{"list 3", "end listed 3"}));
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].ip, "127.0.0.10");
    EXPECT_EQ(modules[1].ip, "127.0.0.21");
    EXPECT_EQ(modules[2].ip, "127.0.0.9");
    const ModuleListItem& at = modules[0];
    EXPECT_EQ(at.port, "9000");
    EXPECT_EQ(at.protocol, "UDP");
    EXPECT_EQ(at.role, "Server");
    EXPECT_EQ(at.baudRate, "115200");
    EXPECT_EQ(at.name, "SIM-10");
    EXPECT_FALSE(at.isEsp);
    EXPECT_TRUE(modules[1].isEsp);
    EXPECT_EQ(modules[1].port, "9000");
    EXPECT_EQ(modules[1].name, "SIM-21");
}

struct SearchCase {
    const char* name;
    std::vector<Module> modules;
    std::vector<std::string> events;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class ControllerSearch : public Controller, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ControllerSearch, EndsAsTheRepliesAndChecksDecide)
{
    start(GetParam().modules);
    search();
    ASSERT_EQ(events.size(), GetParam().events.size()) << ::testing::PrintToString(events);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].rfind(GetParam().events[i], 0), 0u) << events[i];
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ControllerSearch,
    ::testing::Values(
        SearchCase{"OneOfTwoFailsItsCheck", {{"127.0.0.22", "at", ""}, {"127.0.0.23", "at", "fail-check"}},
                   {"list 1", "end listed 1"}},
        SearchCase{"TheOnlyModuleFailsItsCheck", {{"127.0.0.23", "at", "fail-check"}}, {"list 0", "end none found 0"}},
        SearchCase{"ReplyTwiceIsListedOnce", {{"127.0.0.24", "esp", "reply-twice"}}, {"list 1", "end listed 1"}},
        SearchCase{"ShortReplyIsPassedOver",
                   {{"127.0.0.22", "at", ""}, {"127.0.0.25", "at", "short-reply"}}, {"list 1", "end listed 1"}},
        // Its check outlasts the search: the good module is listed all the same.
        SearchCase{"ASilentCheckHidesNoGoodModule",
                   {{"127.0.0.22", "at", ""}, {"127.0.0.29", "at", "silent-check"}}, {"list 1", "end listed 1"}},
        SearchCase{"NoModule", {}, {"status Get WiFi modules list - Timeout (timed out)", "end none found 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, AFloodingModuleDoesNotKeepTheSearchOpen)
{
    start({{"127.0.0.22", "at", ""}, {"127.0.0.30", "esp", "flood"}});
    const auto begun = std::chrono::steady_clock::now();
    search();
    // The flood lasts 30 s; the listening stops after its bound of 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 20s);
    EXPECT_EQ(events, (std::vector<std::string>{"list 2", "end listed 2"}));
}

TEST_F(Controller, NamesFromTheNetworkAreShownWithTheirControlBytesVisible)
{
    start({{"127.0.0.11", "at", "", "SIM\x1b[2J\xff!"}});
    search();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].name, "SIM\\x1B[2J\\xFF!");
}

TEST_F(Controller, ANameEndingInALineBreakHidesNoOtherModule)
{
    start({{"127.0.0.11", "at", "", "SIM-A\r\n"}, {"127.0.0.12", "at", ""}});
    search();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].name, "SIM-A");
    EXPECT_EQ(modules[1].ip, "127.0.0.12");
}

TEST_F(Controller, AReplyNamingAnotherHostSendsNothingThere)
{
    // The host at .144 takes another access word, so it stays silent in the search and
    // traces only what reaches it: the broadcast, and whatever the tool sends it alone.
    // The one at .141 says it twice, and is logged once.
    start({{"127.0.0.141", "at", "reply-twice", "", {"--search-address", "127.0.0.144"}},
           {"127.0.0.144", "at", "", "", {"--access-word", "ANOTHER-WORD", "--trace"}}});
    search();
    runWhatTheWorkersLeft();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "debug Module search: the reply from 127.0.0.141 names 127.0.0.144; passed over",
                          "status Get WiFi modules list - Timeout (timed out)", "end none found 0"}));
    sims.back()->stop();
    int heard = 0;
    while (const auto line = sims.back()->readLine(1s))
        heard += line->rfind("TRACE cmd", 0) == 0;
    EXPECT_EQ(heard, 1) << "the broadcast only";
}

TEST_F(Controller, CheckThatEndsAfterItsSearchGaveUpChangesNothing)
{
    start({{"127.0.0.23", "at", "fail-check"}});
    WifiTiming slowCheck;
    slowCheck.checkReplyMs = 2000;  // far outlasts the search's polls
    slowCheck.checkPollPauseMs = 10;
    controller->setTiming(slowCheck);
    search();
    runWhatTheWorkersLeft();
    EXPECT_EQ(events, (std::vector<std::string>{"status Get WiFi modules list - Timeout (timed out)", "end none found 0"}));
}

TEST_F(Controller, SecondSearchWhileOneRunsIsRefused)
{
    start({{"127.0.0.22", "at", ""}});
    controller->getWifiModulesList();
    search();
    EXPECT_EQ(events, (std::vector<std::string>{"status Thread is Active, try again (busy)", "list 1", "end listed 1"}));
}

TEST_F(Controller, CloseIsRefusedWhileASearchRunsAndAllowedAfter)
{
    controller->getWifiModulesList();
    EXPECT_FALSE(controller->allowClose());
    EXPECT_EQ(events, std::vector<std::string>{"close waits"});
    ASSERT_TRUE(loop.runUntil([this] { return ended; }, 20s));
    EXPECT_EQ(form.calls, (std::vector<std::string>{"disabled", "alpha 1 230", "message Wait for DuDuraradavo Thread end",
                                                   "enabled"}));
    EXPECT_TRUE(controller->allowClose());
}

struct ConnectCase {
    const char* name;
    Module module;
    bool esp;
    friend void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }
};

class ControllerConnect : public Controller, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ControllerConnect, BringsTheLinkUpAndKnowsTheKind)
{
    start({GetParam().module});
    connect(GetParam().module.ip);
    EXPECT_EQ(events, (std::vector<std::string>{"connecting", "connect up", "status WiFi Connected Success (connected)"}));
    EXPECT_TRUE(controller->wifiActive());
    EXPECT_EQ(controller->isEsp8266(), GetParam().esp);
    EXPECT_EQ(controller->wifiPassword(), "QW-K74PLUMBORANGE");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControllerConnect,
                         ::testing::Values(ConnectCase{"AtModule", {"127.0.0.26", "at", ""}, false},
                                           ConnectCase{"EspModule", {"127.0.0.27", "esp", ""}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, FailedConnectReportsTheProblemAndTheLinkDown)
{
    connect("127.0.0.28"); // nobody there
    EXPECT_EQ(events, (std::vector<std::string>{"connecting", "status WIFI Connection problem (timed out)",
                                               "connect down", "status WiFi Disconnected (disconnected)"}));
    EXPECT_FALSE(controller->wifiActive());
}

TEST_F(Controller, AConnectChosenAgainBeforeTheFirstAnsweredTakesOnlyTheLatestResult)
{
    start({{"127.0.0.26", "esp", ""}});
    controller->setRemoteIp("127.0.0.26");
    controller->setWifiActive(true);
    connect("127.0.0.28"); // chosen while the first check runs; nobody there
    EXPECT_EQ(events, (std::vector<std::string>{"connecting", "status WIFI Connection problem (timed out)",
                                               "connect down", "status WiFi Disconnected (disconnected)"}));
    EXPECT_FALSE(controller->wifiActive());
    EXPECT_FALSE(controller->isEsp8266()) << "the kind of the module no longer chosen";
    EXPECT_EQ(controller->remoteIp(), "127.0.0.28");
}

TEST_F(Controller, SettingTheLinkDownWhileACheckRunsDropsItsResult)
{
    start({{"127.0.0.26", "esp", ""}});
    controller->setRemoteIp("127.0.0.26");
    controller->setWifiActive(true);
    controller->setWifiActive(false);
    runWhatTheWorkersLeft();
    EXPECT_EQ(events, (std::vector<std::string>{"connect down", "status WiFi Disconnected (disconnected)"}));
    EXPECT_FALSE(controller->wifiActive());
    EXPECT_FALSE(controller->isEsp8266());
}

TEST_F(Controller, ForeignCustomerIdentifierFailsTheCheck)
{
    start({{"127.0.0.26", "at", ""}});
    controller->setCustomerId("QSMOX");
    connect("127.0.0.26");
    EXPECT_FALSE(*connectResult);
    EXPECT_FALSE(controller->isEsp8266()); // the kind was known before the dialogue failed
}

TEST_F(Controller, AddressOfAModuleInUseStaysUntilTheLinkIsDown)
{
    start({{"127.0.0.26", "at", ""}});
    connect("127.0.0.26");
    controller->setRemoteIp("127.0.0.99");
    EXPECT_EQ(controller->remoteIp(), "127.0.0.26");
    controller->setWifiActive(false);
    EXPECT_EQ(events.back(), "status WiFi Disconnected (disconnected)");
    controller->setRemoteIp("127.0.0.99");
    EXPECT_EQ(controller->remoteIp(), "127.0.0.99");
}

} // namespace
