// The host's part of the command line, taken out before the game sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct options {
    std::string display;            // "window", "terminal", "none", or "" for the default
    bool seed_given = false;
    uint32_t seed = 0;
    std::vector<uint16_t> keys;     // type-ahead from --keys, --keys-file and --replay
    std::vector<std::string> keys_files;  // --keys-file=FILE, each given
    std::string replay;             // --replay=FILE
    std::string screen_log;         // --screen-log=FILE
    std::string screenshot;         // --screenshot=FILE
    std::string report;             // --report=FILE ("-" for standard output)
    std::string record;             // --record=FILE
    bool fullscreen = false;        // --fullscreen (--windowed: false)
    std::string palette = "white";  // --palette=white|green|amber|paper
    int width = 0, height = 0;      // --size=WxH (0: as the desktop allows)
    std::string scaling = "fit";    // --scaling=fit|whole|stretch
    std::string config;             // --config=FILE
    bool no_config = false;         // --no-config
    bool save_settings = false;     // --save-settings
};

// Result of parse_options.
enum class parse_result { go_on, usage_error, help, version };

// Moves every host option from args into opts (the rest stays in args, in
// order). On a usage error, error holds one line naming the argument.
parse_result parse_options(std::vector<std::string>& args, options& opts, std::string& error);

// The text of --help.
std::string help_text();

}  // namespace app
