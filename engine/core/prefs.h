// The preference store: typed int and float entries by case-sensitive key, kept as a JSON file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<int32_t, float>;

    // An empty path keeps everything in memory (tests, or no writable data folder).
    explicit PreferenceStore(std::string path = {});

    // Reads the file at the path; an unreadable file is moved aside and defaults are used.
    void load();
    // Writes atomically: temporary file, flush to disk, rename over the old one. False (logged) on failure.
    bool save();

    // Reads; a missing key or one of the other type yields the default.
    int32_t get_int(const std::string& key, int32_t def = 0) const;
    float get_float(const std::string& key, float def = 0.0f) const;
    void set_int(const std::string& key, int32_t v);
    void set_float(const std::string& key, float v);
    bool has_key(const std::string& key) const;
    void delete_key(const std::string& key);
    void delete_all();

    const std::string& path() const { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }
    const std::map<std::string, Value>& entries() const { return entries_; }
    // Changed since the last save or load.
    bool dirty() const { return dirty_; }

    // The file text for these entries, and the parse of one (false on any fault).
    static std::string serialize(const std::map<std::string, Value>& entries);
    static bool parse(const std::string& text, std::map<std::string, Value>& out, std::string& error);

private:
    std::string path_;
    std::map<std::string, Value> entries_;
    bool dirty_ = false;
};

} // namespace engine
