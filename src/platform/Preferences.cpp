#include "platform/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Log.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

std::string Preferences::defaultFolder() {
    if (const char* home = std::getenv("KESTROVA_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "kestrova").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".config" / "kestrova").string();
}

Preferences::Preferences(std::string folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    path_ = (fs::path(folder) / "preferences.json").string();
    load();
}

void Preferences::load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // first start: nothing stored yet
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        auto doc = nlohmann::json::parse(buffer.str());
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [key, value] : doc.items()) {
            if (value.is_string())
                values_[key] = value.get<std::string>();
            else if (value.is_number_integer())
                values_[key] = value.get<int>();
            else
                throw std::runtime_error("value of \"" + key + "\" is neither text nor a whole number");
        }
    } catch (const std::exception& e) {
        values_.clear();
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        quarantined_ = path_ + ".unreadable-" + std::to_string(stamp);
        // Never over an earlier file kept aside.
        for (int n = 1; fs::exists(quarantined_); ++n)
            quarantined_ = path_ + ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(path_, quarantined_, ec);
        Log::error("Stored preferences could not be read (", e.what(), "); moved to ", quarantined_,
                   ec ? " failed: " + ec.message() : std::string());
    }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) != 0; }

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::to_string(std::get<int>(it->second));
}

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

void Preferences::setString(const std::string& key, std::string value) { values_[key] = std::move(value); }
void Preferences::setInt(const std::string& key, int value) { values_[key] = value; }
void Preferences::deleteKey(const std::string& key) { values_.erase(key); }
void Preferences::deleteAll() { values_.clear(); }

bool Preferences::save() {
    if (path_.empty()) return true;
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values_)
        std::visit([&, k = key](const auto& v) { doc[k] = v; }, value);
    const std::string data = doc.dump(2) + "\n";
    const std::string temp = path_ + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::error("Preferences not saved: cannot create ", temp, ": ", std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        Log::error("Preferences not saved: ", std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const std::string folder = fs::path(path_).parent_path().string();
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace kestrova
