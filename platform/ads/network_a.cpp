// Network A's value types.
#include "platform/ads/network_a.h"

namespace platform::ads {

// Turns network A's error codes into fixed text and collects the keywords of an ad request.
const char* ad_error_code_name(AdErrorCode code) {
    switch (code) {
    case AdErrorCode::Internal:
        return "Internal";
    case AdErrorCode::InvalidRequest:
        return "InvalidRequest";
    case AdErrorCode::NetworkError:
        return "NetworkError";
    case AdErrorCode::NoFill:
        return "NoFill";
    case AdErrorCode::NotInitialized:
        return "NotInitialized";
    case AdErrorCode::NotReady:
        return "NotReady";
    case AdErrorCode::AlreadyShowing:
        return "AlreadyShowing";
    case AdErrorCode::ShowFailed:
        return "ShowFailed";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

// Returns the request itself so calls can be chained; order and duplicates are kept.
AdRequest& AdRequest::add_keyword(std::string keyword) {
    keywords_.push_back(std::move(keyword));
    return *this;
}

} // namespace platform::ads
