#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace kestrova {

// Stored preferences: text and whole-number values by key, kept in one JSON
// file readable by its owner only. save() replaces the file atomically, so a
// crash leaves the old or the new contents. A file that cannot be read is moved
// aside (never silently dropped) and the game starts with no stored values.
class Preferences {
public:
    // An empty folder keeps the values in memory only.
    explicit Preferences(std::string folder);

    bool hasKey(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int getInt(const std::string& key, int fallback = 0) const;
    void setString(const std::string& key, std::string value);
    void setInt(const std::string& key, int value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Writes the file; false (and a log line) when it could not be written.
    bool save();

    const std::string& path() const { return path_; }
    // Where an unreadable file was moved, if one was.
    const std::string& quarantined() const { return quarantined_; }

    // Folder from $KESTROVA_HOME, else $XDG_CONFIG_HOME/kestrova, else ~/.config/kestrova.
    static std::string defaultFolder();

private:
    void load();

    std::string path_;
    std::string quarantined_;
    std::map<std::string, std::variant<std::string, int>> values_;
};

}  // namespace kestrova
