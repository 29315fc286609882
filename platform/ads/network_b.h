// Ad network B as the game calls it: initialization with a game id, test mode and a listener; loading and
// showing placements with listeners; metadata records such as the "gdpr" consent.
// Calls are made on the main thread; listeners are called on a network thread.
#pragma once

#include <map>
#include <string>

namespace platform::ads {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
    Timeout
};
enum class ShowCompletionState { Completed, Skipped, Unknown };

// The names the manager's log lines print.
const char* initialization_error_name(InitializationError error);
const char* load_error_name(LoadError error);
const char* show_error_name(ShowError error);
const char* show_completion_state_name(ShowCompletionState state);

// Listener operations carry the manager's names: the ad manager is all three listeners.
class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnPlacementAdLoaded(const std::string& ad_unit_id) = 0;
    virtual void OnPlacementFailedToLoad(const std::string& ad_unit_id, LoadError error,
                                         const std::string& message) = 0;
};

class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void OnPlacementShowFailure(const std::string& ad_unit_id, ShowError error,
                                        const std::string& message) = 0;
    virtual void OnPlacementShowStart(const std::string& ad_unit_id) = 0;
    virtual void OnPlacementShowClick(const std::string& ad_unit_id) = 0;
    virtual void OnPlacementShowComplete(const std::string& ad_unit_id, ShowCompletionState state) = 0;
};

// A record of text values under one category, handed to the network as a whole.
class MetaData {
public:
    explicit MetaData(std::string category) : category_(std::move(category)) {}
    void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    // The value under `key`, or nullptr.
    const std::string* get(const std::string& key) const;
    const std::string& category() const { return category_; }
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::string category_;
    std::map<std::string, std::string> values_;
};

class NetworkB {
public:
    virtual ~NetworkB() = default;

    // Starts the network; the listener hears the outcome once. Loads asked for meanwhile wait for it.
    virtual void initialize(const std::string& game_id, bool test_mode, InitializationListener* listener) = 0;
    virtual bool is_initialized() const = 0;
    // Loads a placement; a placement that has been shown counts as not loaded until it loads again.
    virtual void load(const std::string& placement_id, LoadListener* listener) = 0;
    virtual void show(const std::string& placement_id, ShowListener* listener) = 0;
    virtual void set_metadata(const MetaData& metadata) = 0;

    // Listeners must stay alive until released (or until the network stops). After this returns no callback
    // reaches the listener object any more; one that is running is waited for.
    // Pass the object itself (any of its listener bases finds the same object).
    template <class T> void release_listener(const T* listener) {
        release_listener_object(dynamic_cast<const void*>(listener));
    }

protected:
    // `object` is the address of the most-derived listener object.
    virtual void release_listener_object(const void* object) = 0;
};

} // namespace platform::ads
