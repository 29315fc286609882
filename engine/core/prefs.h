// The preference store: typed int and float entries by case-sensitive key, kept as a JSON file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<int32_t, float>;
    // Ordered by key; looked up by string_view, so reading a key every frame builds no string.
    using Entries = std::map<std::string, Value, std::less<>>;

    // An empty path keeps everything in memory (tests, or no writable data folder).
    explicit PreferenceStore(std::string path = {});
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Reads the file at the path; an unreadable file is moved aside and defaults are used.
    void load();
    // Writes atomically: a temporary file of its own, flush to disk, rename over the old one. False (logged)
    // on failure, and without a word when another instance holds the folder.
    bool save();
    // save() when anything changed since the last save or load; true when there was nothing to write. The
    // engine's own saves (scene change, focus loss, quit) use it: an unchanged store costs no disk write.
    bool save_if_changed() { return !dirty_ || save(); }
    // Takes an advisory lock on the store's folder for this store's lifetime (the game calls it once, at
    // start-up), and clears temporary files that crashed saves left. False, with one log line, when another
    // process holds the folder: this store then reads but never saves.
    bool lock_folder();
    bool read_only() const { return read_only_; }

    // Reads; a missing key or one of the other type yields the default. Writing the value a key already
    // holds, of the same type, changes nothing.
    int32_t get_int(std::string_view key, int32_t def = 0) const;
    float get_float(std::string_view key, float def = 0.0f) const;
    void set_int(const std::string& key, int32_t v);
    void set_float(const std::string& key, float v);
    bool has_key(std::string_view key) const;
    void delete_key(const std::string& key);
    void delete_all();

    const std::string& path() const { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }
    const Entries& entries() const { return entries_; }
    // Changed since the last save or load.
    bool dirty() const { return dirty_; }

    // The file text for these entries, and the parse of one (false on any fault).
    static std::string serialize(const Entries& entries);
    static bool parse(const std::string& text, Entries& out, std::string& error);

private:
    std::string path_;
    Entries entries_;
    bool dirty_ = false;
    bool read_only_ = false;
    int lock_fd_ = -1;
};

} // namespace engine
