/*
 * Keeps a map of text and whole-number settings in memory and mirrors it to one JSON file.
 * Construction prepares the folder, loads the file, then tries whether a new file can be made
 * there. Lookups and setters touch only the map, so a change reaches the disk when save() runs.
 * Every load failure except a missing file goes through quarantine(), and every failure to store
 * goes through saveFailed(), which keeps the reason for unwritable().
 */
#include "platform/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/PosixFile.h"

namespace kestrova {

namespace fs = std::filesystem;

std::string Preferences::defaultFolder() {
    // A variable set to an empty string counts as unset. Without HOME the result is relative to
    // the working directory: ./.config/kestrova.
    if (const char* home = std::getenv("KESTROVA_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "kestrova").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".config" / "kestrova").string();
}

std::optional<std::string> Preferences::prepareFolder(const std::string& folder) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::nullopt;
        return folder + " is not a folder";
    }
    // Only a missing path goes on to be created; a denied or broken one is reported as it is.
    if (errno != ENOENT) return "cannot use " + folder + ": " + std::strerror(errno);
    // Every missing part, from the top down; parts that exist are left as they are.
    fs::path made;
    for (const auto& part : fs::path(folder)) {
        made /= part;
        // For /a/b this tries /, /a and /a/b in turn. EEXIST covers the parts already there, and a
        // folder another process makes in the meantime.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + made.string() + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

Preferences::Preferences(std::string folder) {
    if (folder.empty()) return;
    path_ = (fs::path(folder) / "preferences.json").string();
    // path_ stays set after a failure here, so a later save() still tries the disk and clears the
    // reason if it succeeds.
    if (const auto why = prepareFolder(folder)) {
        saveFailed(*why);
        return;
    }
    load();
    probe();
}

// Uses the same temporary name as save(), so the stored file itself is never opened for writing by
// the test.
void Preferences::probe() {
    const std::string temp = path_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        saveFailed("cannot create " + temp + ": " + std::strerror(errno));
        return;
    }
    ::close(fd);
    ::unlink(temp.c_str());
}

void Preferences::load() {
    // Not blocking: a FIFO in the file's place must not hang the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;  // first start: nothing stored yet
        quarantine(std::strerror(errno));
        return;
    }
    std::string text, why;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else {
        // Read to one byte past the bound, in case the file grew since fstat.
        char chunk[4096];
        // An interrupted read leaves `why` empty and is tried again. A file of exactly 1048576
        // bytes fills the bound after 256 full chunks; the loop then runs once more, reads 0 and
        // accepts it, while one further byte makes it too large.
        while (why.empty() && static_cast<long long>(text.size()) <= kMaxFileBytes) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0 && errno != EINTR) why = std::strerror(errno);
            if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
        }
        if (static_cast<long long>(text.size()) > kMaxFileBytes)
            why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    }
    ::close(fd);
    if (!why.empty()) {
        quarantine(why);
        return;
    }
    try {
        auto doc = nlohmann::json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        // Values are stored as they are met, so a bad one can follow good ones: {"a":1,"b":true}
        // stores a, then throws at b, and quarantine() empties the map again. 2147483647 is taken,
        // 2147483648 is refused, and 1.0 is refused as not whole.
        for (auto& [key, value] : doc.items()) {
            if (value.is_string()) {
                values_[key] = value.get<std::string>();
            } else if (value.is_number_integer()) {
                // Refused, not narrowed: a wrapped number would be a different setting.
                const bool fits = value.is_number_unsigned()
                                      ? value.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                                      : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                            value.get<std::int64_t>() <= std::numeric_limits<int>::max();
                if (!fits) throw std::runtime_error("value of \"" + key + "\" is a whole number past the 32-bit range");
                values_[key] = static_cast<int>(value.get<std::int64_t>());
            } else {
                throw std::runtime_error("value of \"" + key + "\" is neither text nor a whole number");
            }
        }
    } catch (const std::exception& e) {
        quarantine(e.what());
    }
}

void Preferences::quarantine(const std::string& why) {
    values_.clear();
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    quarantined_ = path_ + ".unreadable-" + std::to_string(stamp);
    // Never over an earlier file kept aside.
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a taken name. A
    // second file within the same second gets "-1" after the stamp, the next "-2".
    for (int n = 1; fs::symlink_status(quarantined_, ec).type() != fs::file_type::not_found; ++n)
        quarantined_ = path_ + ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
    fs::rename(path_, quarantined_, ec);
    Log::error("Stored preferences could not be read (", why, "); moved to ", quarantined_,
               ec ? " failed: " + ec.message() : std::string());
}

// The reason is replaced at each failure, but the log line appears once per object, even if a save
// succeeds in between.
void Preferences::saveFailed(const std::string& why) {
    unwritable_ = why;
    if (saidUnwritable_) return;
    saidUnwritable_ = true;
    Log::error("Preferences cannot be stored (", why, "); changes last until the game ends");
}

bool Preferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// A stored number is returned as decimal text, 7 as "7". getInt() does not convert the other way:
// a stored "7" gives its fallback.
std::string Preferences::getString(std::string_view key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::to_string(std::get<int>(it->second));
}

int Preferences::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

// Setting a key replaces the old value whatever its type, so setInt() over a text leaves a number.
void Preferences::setString(const std::string& key, std::string value) { values_[key] = std::move(value); }
void Preferences::setInt(const std::string& key, int value) { values_[key] = value; }
void Preferences::deleteKey(const std::string& key) { values_.erase(key); }
void Preferences::deleteAll() { values_.clear(); }

bool Preferences::save() {
    if (path_.empty()) return true;
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Each value is written as the type it holds, so numbers and texts load back as such; keys
    // come out in the map's sorted order.
    for (const auto& [key, value] : values_)
        std::visit([&, k = key](const auto& v) { doc[k] = v; }, value);
    const std::string data = doc.dump(2) + "\n";
    const std::string temp = path_ + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        saveFailed("cannot create " + temp + ": " + std::strerror(errno));
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the final name pointing
    // at incomplete contents.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close() stands on the left so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        saveFailed(std::string("cannot write ") + path_ + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const std::string folder = fs::path(path_).parent_path().string();
    // Failing to open or sync the folder does not fail the save, as the new file is already in
    // place.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    unwritable_.clear();
    return true;
}

}  // namespace kestrova
