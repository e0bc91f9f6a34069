#include "platform/Log.h"

#include <cstdio>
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
    if (!path.empty()) file().open(path, std::ios::app);
}

void Log::emit(LogLevel level, const std::string& line) {
    if (toStderr()) std::fprintf(stderr, "[%s] %s\n", tag(level), line.c_str());
    if (file().is_open()) file() << '[' << tag(level) << "] " << line << '\n' << std::flush;
}

}  // namespace kestrova
