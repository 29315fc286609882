// Preference store file handling: bounded JSON text, atomic saves, unreadable files moved aside, the folder
// lock.
#include "engine/core/prefs.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {}

namespace {

// A store holds about sixty keys; anything near these bounds is not one and is refused before parsing, so a
// hostile or damaged file can neither exhaust memory nor the parser's stack.
constexpr size_t kMaxStoreBytes = 1u << 20;
constexpr int kMaxNesting = 8;
constexpr const char* kTempSuffix = ".tmp-";

// The deepest bracket nesting of a JSON text, strings skipped; stops counting once past `limit`.
int nesting_depth(const std::string& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char ch : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                in_string = false;
            }
            continue;
        }
        if (ch == '"') {
            in_string = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                return deepest;
            }
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return deepest;
}

void append_section(std::string& out, const char* name,
                    const std::vector<std::pair<const std::string*, std::string>>& items, bool last) {
    out += "  \"";
    out += name;
    out += "\": ";
    if (items.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        for (size_t i = 0; i < items.size(); ++i) {
            out += "    ";
            out += nlohmann::json(*items[i].first).dump();
            out += ": ";
            out += items[i].second;
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        out += "  }";
    }
    out += last ? "\n" : ",\n";
}

// `path` + ".corrupt-<seconds>", with "-2", "-3", ... when that name is taken: an earlier bad file from the
// same second is never replaced. Linking refuses an existing name atomically; where links are not
// supported a checked rename stands in.
bool move_aside(const std::string& path, std::string& aside, std::error_code& ec) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 1; n < 1000; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (fs::exists(aside, ec)) {
            continue;
        }
        fs::rename(path, aside, ec);
        return !ec;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return false;
}

} // namespace

std::string PreferenceStore::serialize(const Entries& entries) {
    // Written directly, in the map's (sorted) order: one pass, whatever the number of entries. Values go
    // through the JSON library so numbers and escapes read exactly as the library wrote them before.
    std::vector<std::pair<const std::string*, std::string>> ints;
    std::vector<std::pair<const std::string*, std::string>> floats;
    for (const auto& [k, v] : entries) {
        if (std::holds_alternative<int32_t>(v)) {
            ints.emplace_back(&k, nlohmann::json(std::get<int32_t>(v)).dump());
        } else {
            // Types are explicit in the file so an int never comes back as a float.
            const float f = std::get<float>(v);
            floats.emplace_back(&k, nlohmann::json(std::isfinite(f) ? f : 0.0f).dump());
        }
    }
    std::string out = "{\n  \"version\": 1,\n";
    append_section(out, "int", ints, false);
    append_section(out, "float", floats, true);
    out += "}\n";
    return out;
}

bool PreferenceStore::parse(const std::string& text, Entries& out, std::string& error) {
    if (text.size() > kMaxStoreBytes) {
        error = "is " + std::to_string(text.size()) + " bytes, more than a store may hold (" +
                std::to_string(kMaxStoreBytes) + ")";
        return false;
    }
    if (nesting_depth(text, kMaxNesting) > kMaxNesting) {
        error = "is nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Valid JSON of another shape is somebody's file, not our store: refusing it moves it aside instead of
    // reading it as empty and saving over it.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "version" && it.key() != "int" && it.key() != "float") {
            error = "is not a settings store (unknown entry '" + it.key() + "')";
            return false;
        }
    }
    if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<int64_t>() != 1) {
        error = "is not a settings store of version 1";
        return false;
    }
    Entries entries;
    for (const char* section : {"int", "float"}) {
        if (!j.contains(section)) {
            continue;
        }
        const auto& s = j[section];
        if (!s.is_object()) {
            error = std::string("'") + section + "' is not an object";
            return false;
        }
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (section[0] == 'i') {
                if (!it.value().is_number_integer()) {
                    error = "int entry '" + it.key() + "' is not an integer";
                    return false;
                }
                // Unsigned numbers past the signed range would wrap on the way to int64_t.
                const bool too_big = it.value().is_number_unsigned() &&
                                     it.value().get<uint64_t>() > static_cast<uint64_t>(INT32_MAX);
                const auto v = too_big ? int64_t{0} : it.value().get<int64_t>();
                if (too_big || v < INT32_MIN || v > INT32_MAX) {
                    error = "int entry '" + it.key() + "' is out of range";
                    return false;
                }
                entries[it.key()] = static_cast<int32_t>(v);
            } else {
                if (!it.value().is_number()) {
                    error = "float entry '" + it.key() + "' is not a number";
                    return false;
                }
                // A number past float's range would come back as infinity and be saved as 0.
                const double d = it.value().get<double>();
                if (!std::isfinite(static_cast<float>(d))) {
                    error = "float entry '" + it.key() + "' is out of range";
                    return false;
                }
                entries[it.key()] = static_cast<float>(d);
            }
        }
    }
    out = std::move(entries);
    return true;
}

void PreferenceStore::load() {
    entries_.clear();
    dirty_ = false;
    if (path_.empty()) {
        return;
    }
    std::error_code ec;
    if (!fs::exists(path_, ec)) {
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::string error;
    bool ok = false;
    if (!in) {
        // Name the cause: "not a JSON object" would send the player looking in the wrong place.
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else {
        // Never more than one byte past the bound: a huge file is refused without being read whole.
        std::string text(kMaxStoreBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        if (in.bad()) {
            error = "cannot be read";
        } else if (text.size() > kMaxStoreBytes) {
            error = "is larger than a store may hold (" + std::to_string(kMaxStoreBytes) + " bytes)";
        } else {
            ok = parse(text, entries_, error);
        }
    }
    if (!ok) {
        if (error.empty()) {
            error = "cannot be read";
        }
        in.close();
        // Keep the bad file for the player or a bug report; never delete what we cannot read.
        std::string aside;
        if (!move_aside(path_, aside, ec)) {
            log_error("prefs: " + path_ + ": " + error + "; could not move it aside (" + ec.message() +
                      "), using defaults");
        } else {
            log_warning("prefs: " + path_ + ": " + error + "; moved to " + aside + ", using defaults");
        }
        entries_.clear();
    }
}

bool PreferenceStore::lock_folder() {
    if (path_.empty() || lock_fd_ >= 0) {
        return true;
    }
    const fs::path target(path_);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // No folder to share yet: nothing can race us in it.
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        read_only_ = true;
        log_warning("prefs: another Basebreaker is using " + dir + "; this one will not save settings");
        return false;
    }
    lock_fd_ = fd;
    // Temporary files of saves that a crash cut short; only the folder's holder can tell they are stale.
    const std::string prefix = target.filename().string() + kTempSuffix;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 || name == target.filename().string() + ".tmp") {
            fs::remove(e.path(), ec);
        }
    }
    return true;
}

PreferenceStore::~PreferenceStore() {
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
    }
}

bool PreferenceStore::save() {
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    if (read_only_) {
        // Said once when the lock was refused.
        return false;
    }
    std::error_code ec;
    fs::path target(path_);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
    }
    const std::string text = serialize(entries_);
    // A fresh name each save, created exclusively: a planted link or a second instance's save in flight is
    // never written through or over. The rename is the commit point.
    std::string tmp = path_ + kTempSuffix + "XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        log_error("prefs: cannot write " + path_ + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        written += static_cast<size_t>(n);
    }
    bool ok = written == text.size() && ::fsync(fd) == 0;
    int saved_errno = errno;
    ::close(fd);
    if (!ok) {
        // The temporary name means nothing to a player: the store is what could not be written.
        log_error("prefs: cannot write " + path_ + ": " + std::strerror(saved_errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        log_error("prefs: cannot replace " + path_ + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    dirty_ = false;
    return true;
}

int32_t PreferenceStore::get_int(std::string_view key, int32_t def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !std::holds_alternative<int32_t>(it->second)) {
        return def;
    }
    return std::get<int32_t>(it->second);
}

float PreferenceStore::get_float(std::string_view key, float def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !std::holds_alternative<float>(it->second)) {
        return def;
    }
    return std::get<float>(it->second);
}

void PreferenceStore::set_int(const std::string& key, int32_t v) {
    auto [it, added] = entries_.try_emplace(key, v);
    if (added || it->second != Value(v)) {
        it->second = v;
        dirty_ = true;
    }
}

void PreferenceStore::set_float(const std::string& key, float v) {
    auto [it, added] = entries_.try_emplace(key, v);
    // Compared by bits: 0.0 and -0.0 are stored differently, and a NaN equals itself.
    const auto* old = std::get_if<float>(&it->second);
    if (added || !old || std::bit_cast<uint32_t>(*old) != std::bit_cast<uint32_t>(v)) {
        it->second = v;
        dirty_ = true;
    }
}

bool PreferenceStore::has_key(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

void PreferenceStore::delete_key(const std::string& key) {
    dirty_ |= entries_.erase(key) > 0;
}

void PreferenceStore::delete_all() {
    dirty_ |= !entries_.empty();
    entries_.clear();
}

} // namespace engine
