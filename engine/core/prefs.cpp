// Preference store file handling: JSON text, atomic saves, unreadable files moved aside.
#include "engine/core/prefs.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {}

std::string PreferenceStore::serialize(const std::map<std::string, Value>& entries) {
    // Types are explicit in the file so an int never comes back as a float.
    nlohmann::ordered_json ints = nlohmann::ordered_json::object();
    nlohmann::ordered_json floats = nlohmann::ordered_json::object();
    for (const auto& [k, v] : entries) {
        if (std::holds_alternative<int32_t>(v)) {
            ints[k] = std::get<int32_t>(v);
        } else {
            float f = std::get<float>(v);
            floats[k] = std::isfinite(f) ? f : 0.0f;
        }
    }
    nlohmann::ordered_json j;
    j["version"] = 1;
    j["int"] = std::move(ints);
    j["float"] = std::move(floats);
    return j.dump(2) + "\n";
}

bool PreferenceStore::parse(const std::string& text, std::map<std::string, Value>& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    std::map<std::string, Value> entries;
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
                auto v = it.value().get<int64_t>();
                if (v < INT32_MIN || v > INT32_MAX) {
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
        std::stringstream ss;
        ss << in.rdbuf();
        ok = !in.bad() && parse(ss.str(), entries_, error);
    }
    if (!ok) {
        if (error.empty()) {
            error = "cannot be read";
        }
        // Keep the bad file for the player or a bug report; never delete what we cannot read.
        std::string aside = path_ + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
        fs::rename(path_, aside, ec);
        if (ec) {
            log_error("prefs: " + path_ + ": " + error + "; could not move it aside (" + ec.message() +
                      "), using defaults");
        } else {
            log_warning("prefs: " + path_ + ": " + error + "; moved to " + aside + ", using defaults");
        }
        entries_.clear();
    }
}

bool PreferenceStore::save() {
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    std::error_code ec;
    fs::path target(path_);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
    }
    const std::string text = serialize(entries_);
    const std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log_error("prefs: cannot write " + tmp + ": " + std::strerror(errno));
        return false;
    }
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
        log_error("prefs: cannot write " + tmp + ": " + std::strerror(saved_errno));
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

int32_t PreferenceStore::get_int(const std::string& key, int32_t def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !std::holds_alternative<int32_t>(it->second)) {
        return def;
    }
    return std::get<int32_t>(it->second);
}

float PreferenceStore::get_float(const std::string& key, float def) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !std::holds_alternative<float>(it->second)) {
        return def;
    }
    return std::get<float>(it->second);
}

void PreferenceStore::set_int(const std::string& key, int32_t v) {
    entries_[key] = v;
    dirty_ = true;
}

void PreferenceStore::set_float(const std::string& key, float v) {
    entries_[key] = v;
    dirty_ = true;
}

bool PreferenceStore::has_key(const std::string& key) const { return entries_.count(key) > 0; }

void PreferenceStore::delete_key(const std::string& key) {
    dirty_ |= entries_.erase(key) > 0;
}

void PreferenceStore::delete_all() {
    dirty_ |= !entries_.empty();
    entries_.clear();
}

} // namespace engine
