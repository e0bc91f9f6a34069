#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Preferences.h"

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kestrova-prefs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path file() const { return folder / "preferences.json"; }
    void write(const std::string& text) const {
        fs::create_directories(folder);
        std::ofstream(file()) << text;
    }
    std::string read(const fs::path& p) const {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode(const fs::path& p) {
        struct stat st{};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
};

}  // namespace

TEST_F(PreferencesTest, ValuesSurviveARestartInAnOwnerOnlyFile) {
    {
        Preferences prefs(folder.string());
        prefs.setString("Token", "abc");
        prefs.setInt("EnableVibrations", 1);
        prefs.setInt("Sound", 0);
        prefs.deleteKey("Sound");
        ASSERT_TRUE(prefs.save());
    }
    Preferences again(folder.string());
    EXPECT_EQ(again.getString("Token"), "abc");
    EXPECT_EQ(again.getInt("EnableVibrations"), 1);
    EXPECT_FALSE(again.hasKey("Sound"));
    EXPECT_EQ(again.getInt("Token", 7), 7);  // text is no number
    EXPECT_EQ(again.getString("EnableVibrations"), "1");
    EXPECT_EQ(mode(file()), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_FALSE(fs::exists(folder / "preferences.json.tmp"));
    again.deleteAll();
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(Preferences(folder.string()).hasKey("Token"));
}

TEST_F(PreferencesTest, AnUnreadableFileIsMovedAsideNotWiped) {
    for (const char* bad : {"{not json", "[1,2]", R"({"a": 1.5})", R"({"a": {"b": 1}})", ""}) {
        fs::remove_all(folder);
        write(bad);
        Preferences prefs(folder.string());
        EXPECT_FALSE(prefs.hasKey("a")) << bad;
        ASSERT_FALSE(prefs.quarantined().empty()) << bad;
        EXPECT_EQ(read(prefs.quarantined()), bad);
        EXPECT_FALSE(fs::exists(file())) << bad;
        // The next save starts a fresh file beside the one kept aside.
        prefs.setInt("x", 1);
        ASSERT_TRUE(prefs.save());
        EXPECT_TRUE(fs::exists(prefs.quarantined()));
        EXPECT_EQ(Preferences(folder.string()).getInt("x"), 1);
    }
    // Two unreadable files in one second are both kept.
    write("{");
    const std::string first = Preferences(folder.string()).quarantined();
    write("{{");
    const std::string second = Preferences(folder.string()).quarantined();
    EXPECT_NE(first, second);
    EXPECT_EQ(read(first), "{");
    EXPECT_EQ(read(second), "{{");
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheOldContents) {
    {
        Preferences prefs(folder.string());
        prefs.setString("Token", "old");
        ASSERT_TRUE(prefs.save());
    }
    const std::string before = read(file());
    Preferences prefs(folder.string());
    prefs.setString("Token", "new");
    // The temporary file cannot be made (a folder stands in its place).
    fs::create_directory(folder / "preferences.json.tmp");
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(read(file()), before);
    fs::remove(folder / "preferences.json.tmp");
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(Preferences(folder.string()).getString("Token"), "new");
}

TEST(Preferences, WithoutAFolderValuesStayInMemory) {
    Preferences prefs("");
    prefs.setInt("a", 2);
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(prefs.getInt("a"), 2);
}
