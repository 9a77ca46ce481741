// The command line of a run read in-process: what it sets, and the one reason a line
// is refused (the first mistake, in the order the checks go).
#include "CliOptions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Words = std::vector<std::string>;

struct Refused {
    Words args;
    std::string error;
};

TEST(CliOptions, RefusesAMistakeSayingWhich)
{
    const Words port = {"--port", "/dev/ttyS0"};
    auto on = [&](Words more) {
        more.insert(more.begin(), port.begin(), port.end());
        return more;
    };
    for (const Refused& c : {
             Refused{{"get"}, "choose a link: --port DEV or --wifi IP:PORT (several, or --targets FILE, for a batch)"},
             Refused{on({"--bogus", "get"}), "unknown option --bogus"},
             Refused{on({"--version", "get"}), "unknown option --version"},
             Refused{on({"get", "--baud"}), "--baud needs a value"},
             Refused{on({"--baud", "9600", "--baud", "9600", "get"}), "--baud is given twice"},
             Refused{on({"--baud", "fast", "get"}), "--baud needs a bit rate in decimal digits, not \"fast\""},
             Refused{on({"--boot-lines", "rts=boot1", "get"}), "--boot-lines: "},
             Refused{{"--wifi", "127.0.0.2", "get"},
                     "--wifi needs IP:PORT with an IPv4 address and a port 1-65535, not \"127.0.0.2\""},
             Refused{on({"--local-ip", "here", "get"}), "--local-ip needs an IPv4 address, not \"here\""},
             Refused{on({"--local-ip", "127.0.0.1", "get"}), "--local-ip applies to --wifi only"},
             Refused{{"--wifi", "127.0.0.2:8899", "--boot-lines", "none", "get"},
                     "--boot-lines applies to --port only; a module drives BOOT0 and reset itself"},
             Refused{{"--wifi", "127.0.0.2:8899", "--baud", "9600", "get"},
                     "--baud applies to --port only; the module's UART rate is set in the module"},
             Refused{{"--port", "tcp://127.0.0.1:2000", "--baud", "9600", "get"},
                     "--baud applies to serial ports; a tcp:// server sets its own line"},
             Refused{{"--port", "tcp://127.0.0.1:2000", "--boot-lines", "dtr=!reset", "get"},
                     "--boot-lines: a tcp:// port carries no modem lines"},
             Refused{{"--port", "tcp://127.0.0.1", "get"}, "tcp://127.0.0.1: "},
             Refused{on({"--port", "/dev/ttyS0", "get"}), "/dev/ttyS0 is given twice"},
             Refused{{"--wifi", "127.0.0.2:8899", "--wifi", "127.0.0.2:08899", "get"},
                     "127.0.0.2:8899 and 127.0.0.2:08899 are one target under two names: give it once"},
             Refused{on({"--targets", "/nonexistent/list", "get"}), "--targets: /nonexistent/list is not a list"},
             Refused{on({}), "no command given"},
             Refused{on({"flash"}), "unknown command \"flash\""},
             Refused{on({"--port", "/dev/ttyS1", "read", "a.bin"}),
                     "read takes one target; a batch runs get, version, id, erase, upload and go"},
             Refused{on({"upload"}), "upload needs exactly one FILE"},
             Refused{on({"read", "a.bin", "b.bin"}), "read needs exactly one FILE"},
             Refused{on({"get", "id"}), "only one command at a time (got \"get\" and \"id\")"},
             Refused{on({"upload", "a.hex", "--hex", "--bin"}), "--hex, --bin, --elf and --srec exclude each other"},
             Refused{on({"get", "--no-verify"}),
                     "--hex, --bin, --elf, --srec, --auto-start and --no-verify apply to upload only"},
             Refused{on({"get", "--changed-only"}), "--changed-only applies to upload only"},
             Refused{on({"read", "a.bin", "--verify=readback"}), "--verify and --verify=readback apply to upload only"},
             Refused{on({"upload", "a.bin", "--verify", "--verify=readback"}),
                     "--verify and --verify=readback name two ways to verify: give one"},
             Refused{on({"upload", "a.bin", "--verify=readback", "--no-verify"}),
                     "--no-verify and --verify exclude each other"},
             Refused{on({"erase", "--pages", "1", "--sectors", "2"}),
                     "--pages and --sectors name the same thing: give one"},
             Refused{on({"erase", "--sectors", "1", "--pages"}), "--pages and --sectors name the same thing: give one"},
             Refused{on({"erase", "--pages", "1", "--pages", "2"}), "--pages is given twice"},
             Refused{on({"erase", "--pages", "7-3"}),
                     "--pages needs numbers and ranges such as 0-7,12 (each up to 65535), not \"7-3\""},
             Refused{on({"read", "a.bin", "--length", "0"}),
                     "--length needs a number (decimal or 0x hex) up to 0xFFFFFFFF and above 0, not \"0\""},
             Refused{on({"go", "--address", "0x100000000"}),
                     "--address needs a number (decimal or 0x hex) up to 0xFFFFFFFF, not \"0x100000000\""},
             Refused{on({"protect-write"}),
                     "protect-write needs --sectors (or --pages): 1 to 255 numbers, each up to 255"},
             Refused{on({"protect-write", "--sectors", "0,256"}),
                     "protect-write needs --sectors (or --pages): 1 to 255 numbers, each up to 255"},
             // The sectors protect-write needs are missed before a misplaced --yes.
             Refused{on({"protect-write", "--yes"}),
                     "protect-write needs --sectors (or --pages): 1 to 255 numbers, each up to 255"},
             Refused{on({"unprotect-read"}), "unprotect-read erases the whole flash of the chip"},
             Refused{on({"upload", "a.bin", "--unprotect-read"}), "unprotect-read erases the whole flash of the chip"},
             Refused{on({"read", "a.bin", "--address", "0xFFFFFF00", "--length", "0x200"}),
                     "--length 0x200 from 0xFFFFFF00 runs past the last address, 0xFFFFFFFF"},
             Refused{on({"upload", "a.hex", "--address", "0x08000000"}),
                     "--address applies to raw images: HEX, ELF and S-record files keep their own addresses"},
             Refused{on({"upload", "a.bin", "--address", "0x08000002"}), "--address must be a multiple of 4 for upload"},
             Refused{on({"go", "--address", "0x08000002"}), "--address must be a multiple of 4 for go"},
             Refused{on({"upload", "a.bin", "--serial-at", "0x0807F000"}),
                     "--serial-at needs --serial-from FILE or --serial-counter NAME, the counter the numbers come from"},
             Refused{on({"upload", "a.bin", "--serial-at", "1", "--serial-counter", "boards"}),
                     "--serial-counter NAME is a counter of the station database: it needs --station"},
             Refused{on({"upload", "a.bin", "--serial-at", "1", "--serial-counter", "b", "--serial-from", "c", "--station",
                         "dbname=line"}),
                     "--serial-counter and --serial-from name two counters: give one"},
             Refused{on({"upload", "a.bin", "--station", "dbname=line", "--record", "r.jsonl"}),
                     "--station and --record name two places for the records: give one"},
             Refused{on({"upload", "a.bin", "--station", "postgresql://station:secret@db/line"}),
                     "--station: the connection string holds a password"},
             Refused{on({"upload", "a.bin", "--station", "host='unclosed"}), "--station: not a connection string libpq reads"},
             Refused{on({"upload", "a.bin", "--spool", "s.jsonl"}),
                     "--station-name and --spool apply to upload with --station"},
             Refused{on({"upload", "a.bin", "--serial-at", "0x0807F000", "--serial-from", "c.txt", "--no-verify"}),
                     "--serial-at writes the number once the image is verified: it cannot go with --no-verify"},
             Refused{on({"upload", "a.bin", "--serial-from", "c.txt"}),
                     "--serial-from, --serial-counter, --serial-format and --reserialise apply to upload with --serial-at"},
             Refused{on({"upload", "a.bin", "--serial-at", "1", "--serial-from", "c", "--serial-format", "ascii:21"}),
                     "--serial-format needs u32le or ascii:N (N digits, 1 to 20), not \"ascii:21\""},
             Refused{on({"upload", "a.bin", "--serial-at", "1", "--serial-from", "c", "--serial-format", "u16le"}),
                     "--serial-format needs u32le or ascii:N"},
             Refused{on({"read", "a.bin", "--record", "r.jsonl"}), "--record applies to upload"},
             Refused{on({"upload", "a.bin", "--retries", "101"}), "--retries needs a number from 0 to 100, not \"101\""},
             Refused{on({"read", "a.bin", "--retries", "1"}),
                     "--retries applies to get, version, id, erase, upload and go"},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string error;
        EXPECT_FALSE(parseCliOptions(c.args, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(CliOptions, HelpIsAnsweredWhateverFollows)
{
    for (const Words& args : {Words{"--help"}, Words{"-h", "--bogus"}, Words{"--port", "/dev/ttyS0", "get", "--help"}}) {
        std::string error;
        const auto options = parseCliOptions(args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_TRUE(options->help);
    }
}

TEST(CliOptions, ReadsWhatAnUploadSays)
{
    std::string error;
    const auto options =
        parseCliOptions({"--port", "/dev/ttyS0", "--baud", "57600", "upload", "image.dat", "--bin", "--address",
                         "0x08004000", "--auto-start", "--go-address", "0x08004100", "--no-verify", "--unprotect-read",
                         "--yes"},
                        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunOperation::Upload);
    EXPECT_EQ(options->port, "/dev/ttyS0");
    EXPECT_TRUE(options->isPort);
    EXPECT_EQ(options->baud, "57600");
    EXPECT_EQ(options->firmwarePath, "image.dat");
    EXPECT_EQ(options->firmwareKind, ImageKind::Bin);
    EXPECT_EQ(options->address, 0x08004000u);
    EXPECT_EQ(options->goAddress, 0x08004100u);
    EXPECT_TRUE(options->run.autoStart);
    EXPECT_FALSE(options->run.verify);
    EXPECT_TRUE(options->run.unprotectBeforeUpload);
    EXPECT_TRUE(options->yes);
}

TEST(CliOptions, ReadsWhatAProductionStationsUploadSays)
{
    std::string error;
    const auto options =
        parseCliOptions({"--port", "/dev/ttyS0", "upload", "app.hex", "--record", "records.jsonl", "--serial-at",
                         "0x0807F000", "--serial-from", "counter.txt", "--serial-format", "ascii:8", "--reserialise",
                         "--retries", "2"},
                        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->recordPath, "records.jsonl");
    EXPECT_EQ(options->serialAddress, 0x0807F000u);
    EXPECT_EQ(options->serialCounterPath, "counter.txt");
    EXPECT_EQ(options->serialFormat.name(), "ascii:8");
    EXPECT_TRUE(options->reserialise);
    EXPECT_EQ(options->run.retries, 2);
}

// --verify alone is the default, the fastest honest way; only --verify=readback forces
// reading back.
TEST(CliOptions, ReadsHowAnUploadVerifiesAndWhatItLeaves)
{
    struct Case {
        Words extra;
        bool verify;
        bool byReadBack;
        bool changedOnly;
    };
    for (const Case& c : {Case{{}, true, false, false}, Case{{"--verify"}, true, false, false},
                          Case{{"--verify=readback"}, true, true, false}, Case{{"--no-verify"}, false, false, false},
                          Case{{"--changed-only", "--verify=readback"}, true, true, true}}) {
        SCOPED_TRACE(::testing::PrintToString(c.extra));
        Words args = {"--port", "/dev/ttyS0", "upload", "image.hex"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string error;
        const auto options = parseCliOptions(args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->run.verify, c.verify);
        EXPECT_EQ(options->run.verifyByReadBack, c.byReadBack);
        EXPECT_EQ(options->run.changedOnly, c.changedOnly);
    }
}

TEST(CliOptions, ReadsABatchOfLinksInTheirOrder)
{
    const std::string list = testing::TempDir() + "cli-options-targets";
    std::ofstream(list) << "# bench\n  127.0.0.3:8899  \n\n/dev/ttyS9\n";
    std::string error;
    const auto options = parseCliOptions({"--wifi", "127.0.0.2:8899", "--targets", list, "--port", "/dev/ttyS0",
                                          "--local-ip", "127.0.0.1", "erase", "--sectors", "0-2,5"},
                                         error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->targets, (std::vector<TargetLink>{{false, "", "127.0.0.2", "8899"},
                                                         {false, "", "127.0.0.3", "8899"},
                                                         {true, "/dev/ttyS9", "", ""},
                                                         {true, "/dev/ttyS0", "", ""}}));
    EXPECT_FALSE(options->isPort);
    EXPECT_EQ(options->remoteIp, "127.0.0.2");
    EXPECT_EQ(options->remotePort, "8899");
    EXPECT_EQ(options->localIp, "127.0.0.1");
    EXPECT_EQ(options->pages, (std::vector<uint32_t>{0, 1, 2, 5}));
    EXPECT_EQ(options->command, RunOperation::Erase);
}

TEST(CliOptions, ReadsWhatAReadSays)
{
    std::string error;
    const auto options =
        parseCliOptions({"--port", "/dev/ttyS0", "read", "out.hex", "--address", "0x20000000", "--length", "1024"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunOperation::Read);
    EXPECT_EQ(options->readPath, "out.hex");
    EXPECT_EQ(options->address, 0x20000000u);
    EXPECT_EQ(options->run.readLength, 1024u);
}

} // namespace
