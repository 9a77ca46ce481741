// The window's text rules that need no window: markup, shortened paths, the update control file.
#include "MarkupText.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "UpdateControlFile.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkupText, TagsBecomeRichText)
{
    struct Case {
        QString markup;
        QString html;
    };
    const QString pre = "<span style=\"white-space:pre\">";
    const std::vector<Case> cases = {
        {"<FONT color=\"#808080\">please wait...", pre + "<span style=\"color:#808080\">please wait...</span></span>"},
        {"<FONT Size=9 FONT color=\"#FF0000\"><B>COM7</B> - already opened or not exist</font>",
         pre + "<span style=\"font-size:9pt;color:#FF0000\"><b>COM7</b> - already opened or not exist</span></span>"},
        {"<FONT size=\"14\" face=\"Consolas\"><B><blink>Click && get</blink></B></font>",
         pre + "<span style=\"font-size:14pt;font-family:'Consolas'\"><b><span>Click &amp; get</span></b></span></span>"},
        {"a < b <i>x</i>", pre + "a &lt; b x</span>"},
        {"Comport /dev/ttyS0 - OK", pre + "Comport /dev/ttyS0 - OK</span>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markupToRichText(c.markup), c.html) << c.markup.toStdString();
}

TEST(MarkupText, BlinkPartsHideButKeepTheirRoom)
{
    const QString markup = "<B><blink>new</blink></B> text";
    EXPECT_TRUE(markupBlinks(markup));
    EXPECT_FALSE(markupBlinks("<B>steady</B>"));
    EXPECT_TRUE(markupToRichText(markup, false).contains("<span style=\"color:transparent\">new</span>"));
}

TEST(PathText, FoldersGiveWayFromTheLeft)
{
    // One unit per character.
    const auto width = [](const std::string& text) { return static_cast<int>(text.size()); };
    struct Case {
        std::string path;
        int max;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"/home/u/fw/", 20, "/home/u/fw/"},
        {"/home/user/projects/fw/", 20, "/.../projects/fw/"},
        {"/home/user/projects/fw/", 10, "/.../fw/"},
        {"/home/user/projects/fw/", 4, ".../"},
        {"/home/user/projects/firmware.hex", 18, "/.../firmware.hex"},
        {"/home/user/projects/firmware.hex", 3, ".../firmware.hex"},
        {"/firmware.hex", 3, "firmware.hex"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minimizeName(c.path, c.max, width), c.shown) << c.path << " in " << c.max;
}

TEST(PathText, PartsOfAPath)
{
    EXPECT_EQ(extractFilePath("/home/u/fw/App.HEX"), "/home/u/fw/");
    EXPECT_EQ(extractFileName("/home/u/fw/App.HEX"), "App.HEX");
}

TEST(UpdateControlFile, ReadsTheFourKeys)
{
    const std::string sha(64, 'A');
    const auto file = parseUpdateControlFile("# comment\n\nversion = 1.0.0.12\r\ndescription=Faster\npackage=p.deb\nsha256=" + sha);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, "1.0.0.12");
    EXPECT_EQ(file->description, "Faster");
    EXPECT_EQ(file->package, "p.deb");
    EXPECT_EQ(file->sha256, std::string(64, 'a'));
}

TEST(UpdateControlFile, RefusesWhatIsMalformed)
{
    const std::string sha = "sha256=" + std::string(64, '0') + "\n";
    for (const std::string& text : std::vector<std::string>{"version=1.0.0.12\npackage=p\n",  // no checksum
                                   "version=1.0.0.12\npackage=p\nsha256=abc\n",          // short checksum
                                   "version=1.x\npackage=p\n" + sha,                     // not a version
                                   "version=1.0.0.0.1\npackage=p\n" + sha,               // five parts
                                   "package=p\n" + sha,                                  // no version
                                   "version=1.0\n" + sha,                                // no package
                                   "<html>not found</html>\n"})
        EXPECT_FALSE(parseUpdateControlFile(text)) << text;
}

TEST(UpdateControlFile, ComparesVersionsByNumber)
{
    EXPECT_GT(*compareVersions("1.0.0.12", "1.0.0.10"), 0);
    EXPECT_GT(*compareVersions("1.0.0.10", "1.0.0.9"), 0) << "numbers, not text";
    EXPECT_EQ(*compareVersions("1.0", "1.0.0.0"), 0);
    EXPECT_LT(*compareVersions("1.0.0.10", "2"), 0);
    EXPECT_FALSE(compareVersions("1..0", "1.0"));
    EXPECT_FALSE(compareVersions("", "1.0"));
}

} // namespace
