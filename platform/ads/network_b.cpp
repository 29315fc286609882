// Network B's value types and error names.
#include "platform/ads/network_b.h"

namespace platform::ads {

// Maps network B's error and completion enums to fixed names for log lines, and looks up single
// metadata values. The name functions return string literals, so callers may keep the pointers and
// never free them.
const char* initialization_error_name(InitializationError error) {
    switch (error) {
    case InitializationError::Unknown:
        return "Unknown";
    case InitializationError::InternalError:
        return "InternalError";
    case InitializationError::InvalidArgument:
        return "InvalidArgument";
    case InitializationError::AdBlockerDetected:
        return "AdBlockerDetected";
    }
    return "Unknown";
}

// Names such as "InternalError" and "Timeout" also come from the show errors, so a log line has to
// say which operation failed.
const char* load_error_name(LoadError error) {
    switch (error) {
    case LoadError::Unknown:
        return "Unknown";
    case LoadError::InitializeFailed:
        return "InitializeFailed";
    case LoadError::InternalError:
        return "InternalError";
    case LoadError::InvalidArgument:
        return "InvalidArgument";
    case LoadError::NoFill:
        return "NoFill";
    case LoadError::Timeout:
        return "Timeout";
    }
    return "Unknown";
}

const char* show_error_name(ShowError error) {
    switch (error) {
    case ShowError::Unknown:
        return "Unknown";
    case ShowError::NotInitialized:
        return "NotInitialized";
    case ShowError::NotReady:
        return "NotReady";
    case ShowError::VideoPlayerError:
        return "VideoPlayerError";
    case ShowError::InvalidArgument:
        return "InvalidArgument";
    case ShowError::NoConnection:
        return "NoConnection";
    case ShowError::AlreadyShowing:
        return "AlreadyShowing";
    case ShowError::InternalError:
        return "InternalError";
    case ShowError::Timeout:
        return "Timeout";
    }
    // The switch has no default, which lets compilers warn when a new enumerator lacks a case; a
    // value outside the enum ends here.
    return "Unknown";
}

// Skipped is a normal outcome rather than an error, and Unknown shares its text with the fallback
// below.
const char* show_completion_state_name(ShowCompletionState state) {
    switch (state) {
    case ShowCompletionState::Completed:
        return "Completed";
    case ShowCompletionState::Skipped:
        return "Skipped";
    case ShowCompletionState::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

// Uses find because operator[] would insert an empty entry and cannot be called on a const map.
// Null means the key was not set, which differs from a key set to empty text. The pointer refers
// into the record: setting other keys leaves it valid, and setting the same key changes the text
// it points to.
const std::string* MetaData::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

} // namespace platform::ads
