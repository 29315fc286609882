// Flag parsing: every flag's value is checked here so the game never starts half-configured.
#include "app/options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

// Turns the command-line words into an Options, plus one error line when something is wrong.
// parse_options walks the words once from left to right and hands each value to a helper, which
// accepts a number only when the whole text belongs to it. The first bad flag ends the walk, and
// the result then carries half-filled options, so a caller has to look at the error before using
// them, as main does. Rules between two flags wait until the walk is over.
bool parse_int(const std::string& s, int64_t& out) {
    if (s.empty()) {
        return false;
    }
    // from_chars stops at the first character that is no digit, so the end pointer is compared
    // too: "12x" reads 12 and is still refused. In that case out has already been written, so
    // callers ignore it on failure. A number too large for 64 bits fails through ec.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// A value that starts like a flag ("-w", "--headless") is taken for one; "-" alone (stdin) is not.
bool looks_like_flag(const std::string& s) {
    // Negative numbers count as flags here: "--seed -5" is reported as a missing value, while
    // "--seed=-5" gets as far as the range check.
    return s.size() > 1 && s[0] == '-';
}

// Splits at the first x, so "1280x720" gives 1280 and 720, and a second x ends up in the height,
// where parse_int refuses it. w and h are written only once both halves have passed.
bool parse_size(const std::string& s, int& w, int& h) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    // Read as 64-bit, so an oversized number meets the bounds check before it is narrowed to int.
    int64_t a = 0;
    int64_t b = 0;
    if (!parse_int(s.substr(0, x), a) || !parse_int(s.substr(x + 1), b)) {
        return false;
    }
    // The window's own bounds: it is never smaller than its minimum size.
    if (a < 640 || b < 360 || a > 16384 || b > 16384) {
        return false;
    }
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Seconds as a decimal ("0.0625") or a fraction ("1/15").
bool parse_seconds(const std::string& s, double& out) {
    auto number = [](const std::string& t, double& d) {
        if (t.empty()) {
            return false;
        }
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // from_chars also reads "inf" and "nan" as numbers, which isfinite turns away.
        return ec == std::errc() && p == t.data() + t.size() && std::isfinite(d);
    };
    const size_t slash = s.find('/');
    if (slash == std::string::npos) {
        return number(s, out);
    }
    double a = 0.0;
    double b = 0.0;
    // Refusing a denominator of zero or less rules out a division by zero. "1/15" gives about
    // 0.0667; whether the result is a sensible length is left to the caller.
    if (!number(s.substr(0, slash), a) || !number(s.substr(slash + 1), b) || b <= 0.0) {
        return false;
    }
    out = a / b;
    return true;
}

} // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inline_value;
        bool has_inline = false;
        // Only words with two dashes are split, at their first '=': "--data-dir=a=b" gives the
        // value "a=b". A short flag such as "-s=1280x720" stays whole and ends as an unknown flag.
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_inline = true;
            }
        }
        // Fetches the current flag's value, from behind the '=' if there was one, otherwise from
        // the next word. It captures i by reference and moves it on, so the loop does not read
        // that word again as a flag; a second call for the same flag could take one word too many.
        // Inline values skip the leading-dash test, so "--data-dir=-x" works.
        auto value = [&](std::string& out) {
            if (has_inline) {
                out = inline_value;
                return true;
            }
            // "--data-dir --headless" is a forgotten value, not a folder named "--headless".
            if (i + 1 >= args.size() || looks_like_flag(args[i + 1])) {
                r.error = "flag " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            if (!value(v)) {
                return r;
            }
            // Zero frames is accepted. The default of -1 cannot be typed, so running without a
            // limit means leaving the flag out.
            if (!parse_int(v, o.frames) || o.frames < 0) {
                r.error = "flag --frames needs a whole number of frames, got '" + v + "'";
                return r;
            }
        } else if (arg == "--frame-time") {
            if (!value(v)) {
                return r;
            }
            double t = 0.0;
            // The lower bound also keeps 0 out, which in Options means stepping by the clock.
            if (!parse_seconds(v, t) || t < 1.0 / 1000.0 || t > 1.0) {
                r.error =
                    "flag --frame-time needs seconds between 0.001 and 1 (such as 1/15 or 0.0625), got '" +
                    v + "'";
                return r;
            }
            o.frame_time = t;
        } else if (arg == "--autoplay") {
            // The value is optional, so value() is not used: it would demand a next word. In
            // "--autoplay die" the second word is therefore read as a flag of its own and refused.
            if (!has_inline || inline_value == "complete" || inline_value.empty()) {
                o.autoplay = AutoplayMode::Complete;
            } else if (inline_value == "die") {
                o.autoplay = AutoplayMode::Die;
            } else {
                r.error = "flag --autoplay takes no value or '=die', got '" + inline_value + "'";
                return r;
            }
        } else if (arg == "--seed") {
            if (!value(v)) {
                return r;
            }
            int64_t s = 0;
            // The sign is checked before the cast, which would turn -1 into 18446744073709551615.
            // Parsing as signed limits seeds to 9223372036854775807.
            if (!parse_int(v, s) || s < 0) {
                r.error = "flag --seed needs a non-negative whole number, got '" + v + "'";
                return r;
            }
            o.seed = static_cast<uint64_t>(s);
            // Tells "--seed 0" apart from no seed at all, as both leave seed at 0.
            o.seed_set = true;
        } else if (arg == "--data-dir") {
            if (!value(o.data_dir)) {
                return r;
            }
            // Catches "--data-dir=" and an empty quoted word, which value() lets through.
            if (o.data_dir.empty()) {
                r.error = "flag --data-dir needs a folder";
                return r;
            }
        } else if (arg == "--scene") {
            if (!value(o.scene)) {
                return r;
            }
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot)) {
                return r;
            }
        } else if (arg == "--record") {
            if (!value(o.record)) {
                return r;
            }
        } else if (arg == "--replay") {
            if (!value(o.replay)) {
                return r;
            }
        } else if (arg == "--trace") {
            if (!value(o.trace)) {
                return r;
            }
        } else if (arg == "--dump") {
            o.dump = true;
        } else if (arg == "-f" || arg == "--fullscreen") {
            // Shares one field with --windowed, so the later of the two flags wins.
            o.window_mode = WindowMode::Fullscreen;
        } else if (arg == "-w" || arg == "--windowed") {
            o.window_mode = WindowMode::Windowed;
        } else if (arg == "-s" || arg == "--screensize") {
            if (!value(v)) {
                return r;
            }
            if (!parse_size(v, o.width, o.height)) {
                r.error = "flag " + arg + " needs a size WIDTHxHEIGHT (at least 640x360), got '" + v + "'";
                return r;
            }
        } else if (arg == "-v" || arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--gles") {
            o.gles = true;
        } else if (arg == "--version") {
            o.show_version = true;
        } else if (arg == "-h" || arg == "--help") {
            // Parsing goes on after this, so a bad flag elsewhere still sets the error, which main
            // reports instead of the help.
            o.show_help = true;
        } else {
            // Quotes the word as typed, including any "=value" cut from arg. Words without a dash
            // that no flag has claimed end here too.
            r.error = "unknown flag '" + args[i] + "' (see --help)";
            return r;
        }
    }
    // Checked after the loop because the flags may come in either order. An empty string stands
    // for a flag not given.
    if (!o.record.empty() && !o.replay.empty()) {
        r.error = "flags --record and --replay cannot be used together";
    } else if (!o.screenshot.empty() && o.headless) {
        // Nothing is drawn without a window: a screenshot flag would be silently ignored.
        r.error = "flag --screenshot needs a window and cannot be used with --headless";
    }
    return r;
}

std::string version_text() {
    return "basebreaker 0.1.0";
}

std::string usage_text() {
    // Written by hand, so a flag added to or changed in parse_options needs its line here as well.
    // The text ends in a newline because main prints it with fputs, which adds none.
    return "usage: basebreaker [flags]\n"
           "\n"
           "  --headless             run without a window or sound\n"
           "  --frames N             stop after N frames\n"
           "  --frame-time S         step every frame by S seconds (0.0625, 1/15) instead of the clock\n"
           "  --autoplay[=die]       a scripted player plays the level (=die: dies once and revives)\n"
           "  --seed N               seed of the game's random choices\n"
           "  --data-dir DIR         where settings are stored (also BASEBREAKER_DATA_DIR)\n"
           "  --scene NAME           start in this scene instead of the start scene\n"
           "  --screenshot FILE      write the last frame as a PNG\n"
           "  --record FILE          write every frame's input to FILE\n"
           "  --replay FILE          play back a recorded run\n"
           "  --trace FILE           write the creature's position every second of game time to FILE\n"
           "  --dump                 print the loaded scene and exit\n"
           "  -f, --fullscreen       start in fullscreen (F11 toggles)\n"
           "  -w, --windowed         start in a window\n"
           "  -s, --screensize WxH   window size\n"
           "  -v, --verbose          print every log line to the console, not only warnings and errors\n"
           "  --gles                 draw through OpenGL ES 3.0, as on a phone\n"
           "  --version              print the version\n"
           "  -h, --help             print this help\n"
           "\n"
           "exit codes: 0 success, 1 failure, 2 bad flags, 3 a scene or template file failed to load\n";
}

} // namespace app
