// A line's records added up: per result, station and image, and the first-pass yield.
#include "StationReport.h"

#include <gtest/gtest.h>

namespace {

TEST(StationReport, CountsBoardsAndTheYieldOfTheirFirstTries)
{
    StationReport report;
    const char* records[] = {
        R"({"station":"a","result":"ok","image_sha256":"11","tries":[{}]})",
        R"({"station":"a","result":"ok","image_sha256":"11","tries":[{},{}]})", // ok on its second try
        R"({"station":"b","result":"target-failed","image_sha256":"11","tries":[{}]})",
        R"({"result":"ok","image_sha256":"22","tries":[{}]})", // a record file's: no station
    };
    for (const char* record : records)
        EXPECT_TRUE(report.add(record)) << record;
    EXPECT_FALSE(report.add("{\"time\":\"2024-0")) << "a line cut short counts nowhere";
    EXPECT_FALSE(report.add("[1,2]"));
    EXPECT_EQ(report.csv(), "group,name,boards,ok,first_pass_ok,first_pass_yield\n"
                            "all,,4,3,2,0.500\n"
                            "result,ok,3,,,\n"
                            "result,target-failed,1,,,\n"
                            "station,(this record file),1,1,1,1.000\n"
                            "station,a,2,2,1,0.500\n"
                            "station,b,1,0,0,0.000\n"
                            "image_sha256,11,3,2,1,0.333\n"
                            "image_sha256,22,1,1,1,1.000\n");
    const std::string json = report.json();
    EXPECT_NE(json.find("\"first_pass_yield\": 0.5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"target-failed\": 1"), std::string::npos) << json;
}

TEST(StationReport, QuotesNamesThatWouldBreakACsvRow)
{
    StationReport report;
    ASSERT_TRUE(report.add(R"({"station":"bench \"7\", left","result":"ok","tries":[{}]})"));
    EXPECT_NE(report.csv().find("station,\"bench \"\"7\"\", left\",1,1,1,1.000\n"), std::string::npos) << report.csv();
}

} // namespace
