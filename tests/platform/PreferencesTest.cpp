/*
 * Checks that Preferences keeps text and whole numbers in preferences.json, and what it does when
 * the file or its folder cannot be used. Most tests write through one object and read through a
 * new one on the same folder, so a value can only have come from the disk. A file that cannot be
 * read is moved aside and its new path is given by quarantined(); a folder that cannot be written
 * is reported, while the values stay usable in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/Preferences.h"

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, named after the process id and the test. SetUp only removes
// leftovers and does not make the folder, so a test that needs it beforehand creates it, and the
// others also cover the start with a missing folder.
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
    // Follows links and keeps the permission, set-id and sticky bits. The struct starts zeroed, so
    // a path that cannot be read gives 0 and fails the comparisons with a real mode.
    static unsigned mode(const fs::path& p) {
        struct stat st{};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
};

}  // namespace

TEST_F(PreferencesTest, ValuesSurviveARestartInAnOwnerOnlyFile) {
    {
        // The inner scope ends this object before the next one loads, so nothing is shared but the
        // file.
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
    // The types differ in how they convert: text asked for as a number gives the caller's default,
    // here 7, while a number asked for as text gives its digits.
    EXPECT_EQ(again.getInt("Token", 7), 7);  // text is no number
    EXPECT_EQ(again.getString("EnableVibrations"), "1");
    EXPECT_EQ(mode(file()), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_FALSE(fs::exists(folder / "preferences.json.tmp"));
    // Clearing is followed by a save, and a third object confirms that it reached the disk.
    again.deleteAll();
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(Preferences(folder.string()).hasKey("Token"));
}

TEST_F(PreferencesTest, AnUnreadableFileIsMovedAsideNotWiped) {
    // Some of these are broken JSON, others are valid JSON of a shape or type that is not
    // accepted. The large numbers show why narrowing would be harmful: 4294967297 is 2^32 + 1 and
    // would turn into a believable 1, and 18446744073709551615 would turn into -1.
    for (const char* bad : {"{not json", "[1,2]", R"({"a": 1.5})", R"({"a": {"b": 1}})", "",
                            // Whole numbers past 32 bits are refused, not narrowed.
                            R"({"a": 2147483648})", R"({"a": -2147483649})", R"({"a": 18446744073709551615})",
                            R"({"a": 4294967297})"}) {
        fs::remove_all(folder);
        write(bad);
        Preferences prefs(folder.string());
        EXPECT_FALSE(prefs.hasKey("a")) << bad;
        ASSERT_FALSE(prefs.quarantined().empty()) << bad;
        // The file moved aside holds the same text, so the player's data can still be recovered by
        // hand.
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
    // If the second move reused the first name, it would replace the first file and "{" would be
    // lost.
    const std::string first = Preferences(folder.string()).quarantined();
    write("{{");
    const std::string second = Preferences(folder.string()).quarantined();
    EXPECT_NE(first, second);
    EXPECT_EQ(read(first), "{");
    EXPECT_EQ(read(second), "{{");
}

TEST_F(PreferencesTest, TheWholeThirtyTwoBitRangeReadsBack) {
    write(R"({"max": 2147483647, "min": -2147483648, "zero": 0})");
    Preferences prefs(folder.string());
    EXPECT_TRUE(prefs.quarantined().empty());
    EXPECT_EQ(prefs.getInt("max"), INT_MAX);
    EXPECT_EQ(prefs.getInt("min"), INT_MIN);
    // The default of 5 must not appear: a stored zero counts as a value, not as a missing key.
    EXPECT_EQ(prefs.getInt("zero", 5), 0);
}

// What stands in the file's place and cannot be read as a file is reported and
// moved aside at once: no waiting for a writer, no endless read.
TEST_F(PreferencesTest, OnlyARegularFileOfBoundedSizeIsRead) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"an oversized file",
         [](const fs::path& f) {
             std::ofstream out(f);
             // The text is valid JSON and 9 bytes over the limit, 7 before the filling and 2 after
             // it, so its size is the only reason to refuse it.
             out << "{\"a\": \"" << std::string(Preferences::kMaxFileBytes, 'x') << "\"}";
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(file());
        Preferences prefs(folder.string());
        EXPECT_FALSE(prefs.hasKey("a")) << c.what;
        ASSERT_FALSE(prefs.quarantined().empty()) << c.what;
        // symlink_status looks at the entry itself, so for the link it is the moved link that is
        // checked, not the device it points to.
        EXPECT_TRUE(fs::exists(fs::symlink_status(prefs.quarantined()))) << c.what;
        prefs.setInt("x", 1);
        ASSERT_TRUE(prefs.save()) << c.what;
        EXPECT_EQ(Preferences(folder.string()).getInt("x"), 1) << c.what;
    }
}

TEST_F(PreferencesTest, AFileThatCannotBeOpenedIsReportedNotTakenForAFirstStart) {
    // Root could read the file in spite of its mode, so it would load normally and there would be
    // nothing to move aside.
    if (::geteuid() == 0) GTEST_SKIP() << "the owner's read permission does not bind root";
    write(R"({"Token": "kept"})");
    fs::permissions(file(), fs::perms::none);
    Preferences prefs(folder.string());
    ASSERT_FALSE(prefs.quarantined().empty());
    // The move kept the mode, so the test has to grant itself read permission before it can
    // compare the contents. Moving worked without it because a rename needs rights on the folder,
    // not on the file.
    fs::permissions(prefs.quarantined(), fs::perms::owner_read);
    EXPECT_EQ(read(prefs.quarantined()), R"({"Token": "kept"})");
}

// A folder that exists is used as it is: a shared sticky folder stays shared,
// only what the game makes is the owner's alone.
TEST_F(PreferencesTest, AnExistingFolderKeepsItsModeAMissingOneIsMadeOwnerOnly) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 01777);
    // Two missing levels, so the mode of the folder in between is checked as well as that of the
    // last one.
    const fs::path inner = folder / "a" / "b";
    {
        Preferences prefs(inner.string());
        prefs.setString("k", "v");
        ASSERT_TRUE(prefs.save());
    }
    EXPECT_EQ(mode(folder), 01777u);
    EXPECT_EQ(mode(folder / "a"), 0700u);
    EXPECT_EQ(mode(inner), 0700u);
    EXPECT_EQ(mode(inner / "preferences.json"), 0600u);
    // The result is a reason for refusal, so an empty one means the folder can be used.
    EXPECT_FALSE(Preferences::prepareFolder(folder.string()));
    EXPECT_EQ(mode(folder), 01777u);
}

TEST_F(PreferencesTest, AFileAsTheFolderIsRefusedUntouchedAndSaidOnce) {
    fs::create_directories(folder);
    const fs::path notAFolder = folder / "home";
    std::ofstream(notAFolder) << "mine";
    ::chmod(notAFolder.c_str(), 0644);
    const auto why = Preferences::prepareFolder(notAFolder.string());
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("is not a folder"), std::string::npos) << *why;

    const fs::path logPath = folder / "test.log";
    // The log is directed to its file before the object is made, so a message from the constructor
    // is caught as well as those from the saves.
    Log::setFile(logPath.string());
    Log::setStderr(false);
    Preferences prefs(notAFolder.string());
    prefs.setInt("x", 1);
    EXPECT_FALSE(prefs.save());
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(prefs.getInt("x"), 1);  // kept for the rest of the run
    Log::setStderr(true);
    Log::setFile("");
    const std::string log = read(logPath);
    const std::string said = "Preferences cannot be stored";
    ASSERT_NE(log.find(said), std::string::npos) << log;
    // The first and the last match are at the same place, so the message stands there exactly once
    // after a construction and two failed saves.
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    EXPECT_EQ(mode(notAFolder), 0644u);
    EXPECT_EQ(read(notAFolder), "mine");
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheOldContents) {
    {
        Preferences prefs(folder.string());
        prefs.setString("Token", "old");
        ASSERT_TRUE(prefs.save());
    }
    const std::string before = read(file());
    // This object has loaded "old" and holds "new" in memory only, so the file and the object
    // differ when the save fails.
    Preferences prefs(folder.string());
    prefs.setString("Token", "new");
    // The temporary file cannot be made (a folder stands in its place).
    fs::create_directory(folder / "preferences.json.tmp");
    EXPECT_FALSE(prefs.save());
    // A save goes through the temporary file first, so when that cannot be made, preferences.json
    // has not been touched.
    EXPECT_EQ(read(file()), before);
    fs::remove(folder / "preferences.json.tmp");
    // The same object saves again without a new setString: the failed save did not drop the
    // pending value.
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(Preferences(folder.string()).getString("Token"), "new");
}

// A folder that takes no new file is known at construction, before anything
// is stored, and said at once; a save that works again clears it.
TEST_F(PreferencesTest, AFolderThatTakesNoFileIsKnownAtTheStart) {
    // The folder itself stays writable; only the name of the temporary file is taken. The log for
    // this test lies outside the folder.
    fs::create_directories(folder / "preferences.json.tmp");  // root too cannot make the file
    const fs::path logPath = fs::temp_directory_path() / ("kestrova-prefs-log-" + std::to_string(::getpid()));
    Log::setFile(logPath.string());
    Log::setStderr(false);
    Preferences prefs(folder.string());
    Log::setStderr(true);
    Log::setFile("");
    // The reason names the path in the way, so whoever reads it knows what to remove.
    EXPECT_NE(prefs.unwritable().find("preferences.json.tmp"), std::string::npos) << prefs.unwritable();
    EXPECT_NE(read(logPath).find("Preferences cannot be stored"), std::string::npos) << "said at the start";
    fs::remove(logPath);
    EXPECT_TRUE(fs::is_directory(folder / "preferences.json.tmp")) << "what stands in the way is left alone";

    fs::remove(folder / "preferences.json.tmp");
    prefs.setInt("x", 1);
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(prefs.unwritable(), "");
    // A fresh object tries the folder again on construction and finds nothing wrong.
    EXPECT_EQ(Preferences(folder.string()).unwritable(), "");
    EXPECT_FALSE(fs::exists(folder / "preferences.json.tmp")) << "the probe leaves nothing behind";
}

TEST(Preferences, WithoutAFolderValuesStayInMemory) {
    Preferences prefs("");
    prefs.setInt("a", 2);
    // Without a folder a save still reports success, so true does not prove that a file exists.
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(prefs.getInt("a"), 2);
}
