// basebreaker: parses the flags and runs the game.
#include "app/game_app.h"
#include "app/options.h"

#if BB_HAVE_WINDOW
// On a phone this renames main to SDL_main, which SDL's activity calls; on a desktop it changes nothing.
#include <SDL_main.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "basebreaker: %s\n", parsed.error.c_str());
        return app::kExitBadArguments;
    }
    if (parsed.options.show_help) {
        std::fputs(app::usage_text().c_str(), stdout);
        return app::kExitOk;
    }
    if (parsed.options.show_version) {
        std::printf("%s\n", app::version_text().c_str());
        return app::kExitOk;
    }
    std::string assets = app::resolve_assets_dir(argc > 0 ? argv[0] : "");
    parsed.options.assets_dir = assets;
    return app::run(parsed.options);
}
