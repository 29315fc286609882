// Fuzz target: the preference store file. Any text either parses or is refused without touching the
// entries, and whatever parses survives a save and a read back unchanged.
#include "engine/core/prefs.h"
#include "tests/fuzz/fuzz_targets.h"

#include <cmath>

namespace fuzz {

void prefs_text(const uint8_t* data, size_t size) {
    using Entries = engine::PreferenceStore::Entries;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Entries entries{{"kept", int32_t{7}}};
    std::string error;
    if (!engine::PreferenceStore::parse(text, entries, error)) {
        check(!error.empty(), "a refused store file gave no reason");
        check(entries.size() == 1 && entries.count("kept") == 1, "a refused store file changed the entries");
        return;
    }
    for (const auto& [key, value] : entries) {
        if (const float* f = std::get_if<float>(&value)) {
            check(std::isfinite(*f), "float entry '" + key + "' read as a non-finite value");
        }
    }
    const std::string saved = engine::PreferenceStore::serialize(entries);
    Entries back;
    std::string again;
    check(engine::PreferenceStore::parse(saved, back, again), "a saved store does not read back: " + again);
    check(back == entries, "a saved store reads back different entries");
}

} // namespace fuzz

#ifdef BB_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prefs_text(data, size);
    return 0;
}
#endif
