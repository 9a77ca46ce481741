#pragma once
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// A file name of the running test's own, so that parallel tests never share one.
inline std::string tempPath(const std::string& name)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (c == '/')
            c = '_';
    return testing::TempDir() + "test-" + std::to_string(::getpid()) + "-" + test + "-" + name;
}
