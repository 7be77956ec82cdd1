/*
 * Plays the game with a fixed seed and key script and turns what it leaves behind into values that
 * tests can query. play_game prepares a folder, runs the binary there, parses the report and
 * splits the screen log; find_seed repeats that for one seed after another until a condition
 * holds. The functions in keys build the script text that is passed as --keys.
 */
#include "support/play_game.h"

#include "support/report_check.h"

report_view parse_report(const std::string& json) {
    report_view r;
    report_check::value v;
    std::string error;
    // On this path valid stays false and the other fields keep their defaults.
    if (!report_check::reader(json).read(v, error) || v.kind != report_check::value::object) return r;
    // A null has no items, so it becomes an empty list.
    auto numbers = [](const report_check::value& list) {
        std::vector<long> out;
        for (const auto& item : list.items) out.push_back(static_cast<long>(item.num));
        return out;
    };
    for (const auto& [key, field] : v.fields) {
        if (key == "candidates") {
            for (const auto& c : field.items) {
                std::map<std::string, long> fields;
                std::string name;
                for (const auto& [k, f] : c.fields) {
                    if (k == "name")
                        name = f.str;
                    else
                        fields[k] = static_cast<long>(f.num);
                }
                // Pushed together with the name, so one index serves both lists.
                r.candidates.push_back(fields);
                r.names.push_back(name);
            }
        } else if (key == "survey") {
            r.survey = numbers(field);
        } else if (key == "vote") {
            // A null winner is not a number, so it gets no entry in top and has_winner stays
            // false.
            r.vote = numbers(field);
        } else if (field.kind == report_check::value::number) {
            r.top[key] = static_cast<long>(field.num);
            if (key == "winner") r.has_winner = true;
        }
    }
    r.valid = true;
    return r;
}

play_result play_game(const std::string& roster, int seed, const std::string& keys,
                      const std::vector<std::string>& more) {
    // The folder is made here because the roster must be in it before the run starts. The game
    // runs in that folder, so the bare name r.dat is enough.
    const std::string dir = data_dir();
    std::vector<std::string> args{"--seed=" + std::to_string(seed), "--keys=" + keys};
    if (!roster.empty()) {
        write_file(dir + "/r.dat", roster);
        args.push_back("-lr.dat");
    }
    args.insert(args.end(), more.begin(), more.end());
    play_result p;
    p.game = run_game_binary(args, dir);
    p.report = parse_report(p.game.report);
    p.blocks = screens(p.game.screen_log);
    return p;
}

int find_seed(const std::string& roster, const std::string& keys, const std::vector<std::string>& more,
              const std::function<bool(const play_result&)>& wanted, int first, int last) {
    // Every try is a complete run in a new folder, so a late match is costly. An empty range gives
    // -1.
    for (int seed = first; seed <= last; ++seed) {
        if (wanted(play_game(roster, seed, keys, more))) return seed;
    }
    return -1;
}

int find_screen(const std::vector<std::string>& blocks, const std::string& text, int from) {
    // A negative start counts as 0, so passing on an earlier result of -1 searches from the
    // beginning.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(blocks.size()); ++i) {
        if (blocks[i].find(text) != std::string::npos) return i;
    }
    return -1;
}

char screen_cell(const std::string& screen, int col, int row) {
    const std::string line = screen_row(screen, row);
    return col < static_cast<int>(line.size()) ? line[col] : ' ';
}

namespace keys {

std::string setup(const std::vector<int>& persons) {
    // The marker only ever moves down from index 0, so the indexes must ascend: {0, 2} gives
    // <Space><Down><Down><Space><Enter>.
    std::string out;
    int at = 0;
    for (int p : persons) {
        for (; at < p; ++at) out += "<Down>";
        out += "<Space>";
    }
    return out + "<Enter>";
}

std::string begin(const std::vector<int>& persons) { return START + setup(persons); }

std::string number(int n) { return std::to_string(n) + "<Enter>"; }

}  // namespace keys
