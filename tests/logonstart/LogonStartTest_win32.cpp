#include "LogonStart.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

std::wstring runValue(const std::wstring& name)
{
    wchar_t data[512] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name.c_str(),
                       RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"(none)";
    return data;
}

TEST(LogonStart, IsAQuotedValueOfTheUsersRunKeyThatSwitchesOnAndOff)
{
    const std::string name = "RoZevuvivuzuVEZ32-test";
    ASSERT_TRUE(LogonStart::remove({}, name));
    EXPECT_FALSE(LogonStart::exists({}, name));

    ASSERT_TRUE(LogonStart::write({}, name, "C:\\Program Files\\R Z\\RoZevuvivuzuVEZ32.exe"));
    EXPECT_TRUE(LogonStart::exists({}, name));
    EXPECT_EQ(runValue(L"RoZevuvivuzuVEZ32-test"), L"\"C:\\Program Files\\R Z\\RoZevuvivuzuVEZ32.exe\"");

    EXPECT_TRUE(LogonStart::remove({}, name));
    EXPECT_FALSE(LogonStart::exists({}, name));
    EXPECT_EQ(runValue(L"RoZevuvivuzuVEZ32-test"), L"(none)");
}

} // namespace
