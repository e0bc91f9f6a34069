/*
 * Checks where log lines end up: in the chosen file, on standard error, or in both. Log is set up
 * through static calls, so its file and its standard error switch outlive a single test; each test
 * puts both back before it ends, or later tests would write to the wrong place. Each test works in
 * a temporary folder named after the process id, so runs side by side do not meet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

// The search goes on one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The count comes back as text.
std::string countedIn(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return std::to_string(n);
}

}  // namespace

// A log that cannot be written is said once; the lines go on to standard error.
TEST(Log, AnUnwritableLogIsSaidOnceAndNeverHangs) {
    const fs::path folder = fs::temp_directory_path() / ("kestrova-log-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    struct Case {
        const char* what;
        fs::path path;
    };
    // A plain open of a FIFO for writing waits until a reader appears. No reader ever comes here,
    // so a log opened that way would hang the test.
    ASSERT_EQ(::mkfifo((folder / "fifo.log").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.log");
    const Case cases[] = {
        {"a FIFO without a reader", folder / "fifo.log"},
        {"a folder", folder / "folder.log"},
        {"a missing folder", folder / "missing" / "kestrova.log"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        Log::setFile(c.path.string());
        // Two lines are needed: a notice repeated for each line would be counted twice, and the
        // second line shows that output goes on after the failure.
        Log::error("first");
        Log::error("second");
        Log::setFile("");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countedIn(err, "The log cannot be written to " + c.path.string()), "1") << c.what << ": " << err;
        EXPECT_EQ(countedIn(err, "[error] second"), "1") << c.what << ": " << err;
    }
    fs::remove_all(folder);
}

TEST(Log, AFileItMakesIsTheOwnersAndAnExistingOneKeepsItsMode) {
    const fs::path folder = fs::temp_directory_path() / ("kestrova-log-mode-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path made = folder / "made.log", shared = folder / "shared.log";
    std::ofstream(shared) << "before\n";
    ::chmod(shared.c_str(), 0644);
    Log::setStderr(false);
    // The first path does not exist yet and the second does, with mode 0644, so one loop covers
    // both making a file and opening one.
    for (const fs::path& p : {made, shared}) {
        Log::setFile(p.string());
        Log::warning("a line");
    }
    Log::setFile("");
    Log::setStderr(true);
    struct stat st{};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    std::ifstream in(shared);
    std::stringstream text;
    text << in.rdbuf();
    // The earlier line is still in front, so an existing file is appended to, not truncated.
    EXPECT_EQ(text.str(), "before\n[warning] a line\n");
    fs::remove_all(folder);
}

// The terminal shows warnings and errors; information lines go to the file only.
TEST(Log, InformationGoesToTheFileOnlyWarningsAndErrorsToBoth) {
    const fs::path folder = fs::temp_directory_path() / ("kestrova-log-split-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "kestrova.log";
    ::testing::internal::CaptureStderr();
    Log::setFile(path.string());
    Log::info("a turn ended");
    Log::warning("a warning");
    Log::error("an error");
    Log::setFile("");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The whole text is compared, so a stray information line or a notice about the file would
    // fail here.
    EXPECT_EQ(err, "[warning] a warning\n[error] an error\n");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[info] a turn ended\n[warning] a warning\n[error] an error\n");
    fs::remove_all(folder);
}
