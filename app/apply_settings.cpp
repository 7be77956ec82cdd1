// The settings applied to a run, and saved from it.
#include "app/apply_settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/outputs.h"
#include "app/settings.h"

namespace app {

namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool has_arg(const std::vector<std::string>& args, const std::string& wanted) {
    for (const std::string& a : args)
        if (a == wanted) return true;
    return false;
}

// The last --config=FILE, or "".
std::string config_arg(const std::vector<std::string>& args) {
    std::string path;
    for (const std::string& a : args)
        if (a.rfind("--config=", 0) == 0) path = a.substr(9);
    return path;
}

// A settings file there that cannot be read whole, with the reason: what
// of it was read must never replace all of it. (A folder or a device is no
// such file: writing to it fails, and says so, as it is.)
bool unreadable_settings(const std::string& path, std::string& error) {
    struct stat st {};
    std::string text;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           !read_settings_file(path, text, error);
}

// A new settings file begins with what it is and how to change it.
constexpr const char* SETTINGS_HEADING =
    "# kavotia's settings, one \"key = value\" a line; the command line beats them\n"
    "# (kavotia(6) names every key). To hear the game every time, read as lines\n"
    "# of text in a terminal, set:\n"
    "#   display = text\n"
    "#   speak = yes\n";

}  // namespace

std::string settings_file_for(const std::vector<std::string>& args) {
    if (has_arg(args, "--no-config")) return "";
    const std::string config = config_arg(args);
    if (!config.empty()) return config;
    if (has_arg(args, "--display=none")) return "";
    return settings_path(env_or_empty("HOME"), env_or_empty("XDG_CONFIG_HOME"));
}

int apply_settings(const std::vector<std::string>& args, options& opts, std::vector<std::string>& game_defaults) {
    // A settings file that is there but cannot be read whole is never
    // rewritten: what of it was read would replace all of it.
    if (has_arg(args, "--save-settings")) {
        const std::string saved = settings_file_to_save(args);
        std::string error;
        if (unreadable_settings(saved, error)) {
            std::fprintf(stderr, "kavotia: --save-settings: %s: %s, so it is not rewritten\n", escaped(saved).c_str(),
                         error.c_str());
            return 2;
        }
    }
    const std::string path = settings_file_for(args);
    if (path.empty()) return 0;
    std::string text, error;
    bool absent = false;
    if (!read_settings_file(path, text, error, &absent)) {
        // The user's own file is there only once it is made; a file named
        // on the command line must be there, unless it is to be made now.
        if (!config_arg(args).empty() && !has_arg(args, "--save-settings")) {
            std::fprintf(stderr, "kavotia: --config=%s: %s\n", escaped(path).c_str(), error.c_str());
            return 2;
        }
        // The user's own, there but unreadable: said, and played without.
        if (!absent && config_arg(args).empty())
            std::fprintf(stderr, "kavotia: %s: %s, not used\n", escaped(path).c_str(), error.c_str());
        return 0;
    }
    std::vector<std::string> complaints;
    const settings s = parse_settings(text, path, complaints);
    for (const std::string& c : complaints) std::fprintf(stderr, "kavotia: %s\n", escaped(c).c_str());
    if (s.display) opts.display = *s.display;
    if (s.palette) opts.palette = *s.palette;
    if (s.fullscreen) opts.fullscreen = *s.fullscreen;
    if (s.size) {
        opts.width = s.size->width;
        opts.height = s.size->height;
    }
    if (s.scaling) opts.scaling = *s.scaling;
    if (s.hold) opts.hold = *s.hold;
    if (s.speak) opts.speak = *s.speak;
    if (s.keep_speaking) opts.keep_speaking = *s.keep_speaking;
    // The game reads its options in order, a later one winning; a roster
    // path may hold letters that read as other options ("/d", "-w"), so
    // the days and the wait always follow it.
    if (s.roster || s.days || s.wait || s.show_actions) {
        if (s.roster) game_defaults.push_back("-l" + *s.roster);
        game_defaults.push_back("-d" + std::to_string(s.days.value_or(30)));
        game_defaults.push_back("-w" + std::to_string(s.wait.value_or(1)));
        if (s.show_actions.value_or(false)) game_defaults.push_back("-s");
    }
    return 0;
}

std::string settings_file_to_save(const std::vector<std::string>& args) {
    const std::string path = config_arg(args);
    return path.empty() ? settings_path(env_or_empty("HOME"), env_or_empty("XDG_CONFIG_HOME")) : path;
}

bool save_settings(const std::vector<std::string>& args, const options& opts) {
    const std::string path = settings_file_to_save(args);
    if (path.empty()) {
        std::fputs("kavotia: --save-settings: no HOME to keep the settings in\n", stderr);
        return false;
    }
    std::vector<std::pair<std::string, std::string>> values;
    if (!opts.display.empty()) values.emplace_back("display", opts.display);
    values.emplace_back("palette", opts.palette);
    values.emplace_back("fullscreen", opts.fullscreen ? "yes" : "no");
    if (opts.width > 0) values.emplace_back("size", std::to_string(opts.width) + "x" + std::to_string(opts.height));
    values.emplace_back("scaling", opts.scaling);
    values.emplace_back("hold", opts.hold == hold_choice::all       ? "all"
                                : opts.hold == hold_choice::persons ? "yes"
                                                                    : "no");
    values.emplace_back("speak", opts.speak ? "yes" : "no");
    values.emplace_back("keep-speaking", opts.keep_speaking ? "yes" : "no");
    std::string old_text, error;
    // One that cannot be read whole is kept; none yet is an empty one.
    if (unreadable_settings(path, error)) {
        say_output_failed("--save-settings", path, error + ", so it is not rewritten");
        return false;
    }
    if (!read_settings_file(path, old_text, error)) old_text = SETTINGS_HEADING;
    if (write_settings_file(path, updated_settings(old_text, values), error)) return true;
    say_output_failed("--save-settings", path, error);
    return false;
}

}  // namespace app
