#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kestrova {

namespace {
std::ofstream& file() {
    static std::ofstream f;
    return f;
}
bool& toStderr() {
    static bool on = true;
    return on;
}
const char* tag(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        default: return "error";
    }
}
}  // namespace

void Log::setLevel(LogLevel level) { threshold_ = level; }
LogLevel Log::level() { return threshold_; }
void Log::setStderr(bool on) { toStderr() = on; }

void Log::setFile(const std::string& path) {
    file().close();
    if (path.empty()) return;
    // The folder and the file are the owner's only, like the preferences beside it.
    const auto folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    file().open(path, std::ios::app);
}

void Log::emit(LogLevel level, const std::string& line) {
    if (toStderr()) std::fprintf(stderr, "[%s] %s\n", tag(level), line.c_str());
    if (file().is_open()) file() << '[' << tag(level) << "] " << line << '\n' << std::flush;
}

}  // namespace kestrova
