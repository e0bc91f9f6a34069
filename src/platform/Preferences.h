#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova {

// Stored preferences: text and 32-bit whole-number values by key, kept in one
// JSON file readable by its owner only. save() replaces the file atomically, so
// a crash leaves the old or the new contents. A file that cannot be read (not a
// regular file, too large, unreadable, not a JSON object of such values) is
// moved aside and reported, never silently dropped, and the game starts with no
// stored values.
class Preferences {
public:
    // Larger files are not read: the file holds a handful of short values.
    static constexpr long long kMaxFileBytes = 1 << 20;

    // An empty folder keeps the values in memory only. A missing folder is made.
    explicit Preferences(std::string folder);

    // Looked up without a copy of the key: a lookup by a literal allocates nothing.
    bool hasKey(std::string_view key) const;
    std::string getString(std::string_view key, const std::string& fallback = "") const;
    int getInt(std::string_view key, int fallback = 0) const;
    void setString(const std::string& key, std::string value);
    void setInt(const std::string& key, int value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Writes the file; false when it could not be written (said in the log the first time).
    bool save();

    const std::string& path() const { return path_; }
    // Why values cannot be stored: found at construction (a folder that takes
    // no new file) or by the last save; empty while they can be.
    const std::string& unwritable() const { return unwritable_; }
    // Where an unreadable file was moved, if one was.
    const std::string& quarantined() const { return quarantined_; }

    // Folder from $KESTROVA_HOME, else $XDG_CONFIG_HOME/kestrova, else ~/.config/kestrova.
    static std::string defaultFolder();
    // Makes a missing folder (and its missing parents) readable by its owner
    // only; an existing folder is used as it is, its mode untouched. Returns why
    // the folder cannot be used, or nothing.
    static std::optional<std::string> prepareFolder(const std::string& folder);

private:
    void load();
    void quarantine(const std::string& why);
    void saveFailed(const std::string& why);
    // Tries a file in the folder, so a start that can keep nothing knows it at once.
    void probe();

    std::string path_;
    std::string quarantined_;
    bool saidUnwritable_ = false;
    std::string unwritable_;
    std::map<std::string, std::variant<std::string, int>, std::less<>> values_;
};

}  // namespace kestrova
