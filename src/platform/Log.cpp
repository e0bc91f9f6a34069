#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/PosixFile.h"

namespace kestrova {

namespace {
struct LogFile {
    int fd = -1;
    std::string path;
    bool saidUnwritable = false;
};
LogFile& file() {
    static LogFile f;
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
// Once per log file: the lines still go to standard error.
void unwritable(const std::string& why) {
    LogFile& f = file();
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (f.saidUnwritable) return;
    f.saidUnwritable = true;
    std::fprintf(stderr, "[warning] The log cannot be written to %s (%s)\n", f.path.c_str(), why.c_str());
}
}  // namespace

void Log::setLevel(LogLevel level) { threshold_ = level; }
LogLevel Log::level() { return threshold_; }
void Log::setStderr(bool on) { toStderr() = on; }

void Log::setFile(const std::string& path) {
    LogFile& f = file();
    if (f.fd >= 0) ::close(f.fd);
    f = LogFile{-1, path, false};
    if (path.empty()) return;
    // Owner-only when made here; an existing file keeps its mode. Not blocking:
    // a FIFO in its place must not hang the start.
    f.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0600);
    if (f.fd < 0) return unwritable(std::strerror(errno));
    struct stat st{};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) unwritable("not a regular file");
}

void Log::emit(LogLevel level, const std::string& line) {
    // The terminal is for what needs a person's eye; information lines go to the file only.
    if (toStderr() && level >= LogLevel::Warning) std::fprintf(stderr, "[%s] %s\n", tag(level), line.c_str());
    LogFile& f = file();
    if (f.fd < 0) return;
    if (!writeAll(f.fd, std::string("[") + tag(level) + "] " + line + '\n')) unwritable(std::strerror(errno));
}

}  // namespace kestrova
