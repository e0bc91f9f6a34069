#pragma once
#include <sstream>
#include <string>
#include <string_view>

namespace kestrova {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

// Diagnostic lines to the log file, when set, and warnings and errors to
// standard error as well. Never given a token, an access token or a password.
class Log {
public:
    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool enabled(LogLevel level) { return level >= threshold_; }
    static void setFile(const std::string& path);
    static void setStderr(bool on);

    template <class... Args>
    static void info(const Args&... args) { write(LogLevel::Info, args...); }
    template <class... Args>
    static void warning(const Args&... args) { write(LogLevel::Warning, args...); }
    template <class... Args>
    static void error(const Args&... args) { write(LogLevel::Error, args...); }

private:
    template <class... Args>
    static void write(LogLevel level, const Args&... args) {
        if (!enabled(level)) return;  // nothing is formatted for a silenced level
        std::ostringstream out;
        (out << ... << args);
        emit(level, out.str());
    }
    static void emit(LogLevel level, const std::string& line);
    static inline LogLevel threshold_ = LogLevel::Info;
};

}  // namespace kestrova
