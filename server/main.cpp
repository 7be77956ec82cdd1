// kavotia-server: one game played together from many pages, with anyone
// watching. See docs/online.md and kavotia-server(6).
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/run.h"
#include "cluster_export.h"
#include "hall.h"
#include "net.h"

namespace {

namespace fs = std::filesystem;

// Printed as it stands by --help. The defaults in it are plain text, so a default changed in the
// settings has to be changed here as well.
const char* const HELP = R"(Usage: kavotia-server [OPTION]...
Serves the game's page, and games that several people play together from
their own pages, each seat by a link of its own, with anyone watching.

Where:
  --address=ADDR        listen on this address (default 127.0.0.1)
  --port=N              and this port (default 8080; 0 for any free one)
  --site=DIR            the page's files (the web build's site folder)
  --data=DIR            the rosters offered and the pictures (default: the
                        game's own data folder)
  --state=DIR           the games' recordings and rosters, and the lobby
                        (default: $STATE_DIRECTORY, else
                        $XDG_STATE_HOME/kavotia-server)
  --trust-proxy         take a connection's address from X-Real-IP (behind
                        a reverse proxy that sets it)

Limits:
  --max-message=BYTES   of one WebSocket message (4096)
  --max-roster=BYTES    of a roster sent with a new game (65536)
  --keys-per-second=N   per seat, twice as many at once (20)
  --connections-per-address=N  (32; an IPv6 address's /64 counts as one)
  --unfinished-requests=N  with --trust-proxy: the proxy's connections
                        whose request is not read yet (512)
  --watchers-per-game=N (100)
  --games-per-hour=N    new games from one address within an hour (20)
  --live-games=N        games being set up or played at once (2000)
  --max-keys=N          keys of one game's log (20000)
  --hello-timeout=S     seconds for a connection's request, and for a page's
                        first message (5)
  --send-queue=BYTES    waiting for a page that does not read (1048576)
  --unstarted-hours=H   a game whose set-up is never left is closed (24)
  --idle-hours=H        a game with no key for so long is closed (72)
  --keep-days=D         a closed or ended game is removed (30)
  --sync-ms=MS          written keys are synced to the disk this often (50)
  --anyone-wait=S       a key for anyone ("PRESS ANY KEY") is taken once the
                        game's own time since the key before, and a message
                        pause, have passed, and at least S seconds (1; 0
                        takes it at once)

A site on a NATS JetStream cluster:
  --export-to-cluster=nats://HOST:PORT[,...]  copies the state folder's
                        games (recordings, rosters, lobby, chat) into the
                        cluster, and ends
  --export=DIR --cluster=nats://HOST:PORT[,...]  copies the cluster's games
                        into the state folder DIR (empty), and ends
  --cluster-replicas=N  copies of the games the cluster keeps (3; 1 for a
                        single node)

  --help, --version
A closed game stays to be watched and downloaded, read-only.
)";

// Reads the whole text as a number within low and high, both included. The end pointer must stand
// at the closing zero, so "5s" is refused, and "nan" fails both comparisons. out is written even
// when the answer is false, so a caller must not use it then.
bool number_of(const std::string& text, double low, double high, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && out >= low && out <= high;
}

// The status 2 marks a start that was refused, apart from the 1 main returns when the server or an
// export fails while running.
int usage(const std::string& why) {
    std::fprintf(stderr, "kavotia-server: %s\nTry 'kavotia-server --help'.\n", why.c_str());
    return 2;
}

// The link names the running program itself, whatever the working directory or PATH, so the data
// can be found beside it. Where the link cannot be read, the working directory stands in.
fs::path program_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

// The first folder that holds kavotia.dat wins, the one beside the program before the installed
// ones. A program in /usr/bin tries /usr/bin/data, then /usr/share/kavotia, the ".." taken out of
// the text of the path.
std::string default_data() {
    const fs::path here = program_folder();
    for (const fs::path& p : {here / "data", here / ".." / "share" / "kavotia", fs::path("/usr/share/kavotia")})
        if (fs::exists(p / "kavotia.dat")) return p.lexically_normal().string();
    // Nothing was found: a path is still returned, so the settings name a definite folder.
    return (here / ".." / "share" / "kavotia").lexically_normal().string();
}

// Tries the service manager's folder, then the user's state folder, then the home folder. The last
// resort is relative to the working directory; main makes it absolute before use.
std::string default_state() {
    if (const char* s = std::getenv("STATE_DIRECTORY"); s != nullptr && *s != '\0') {
        std::string first = s;
        // The variable may list several folders with colons between them, and "/a:/b" gives "/a".
        // Without a colon find returns npos, and substr then takes it all.
        return first.substr(0, first.find(':'));
    }
    // A relative path here is passed over, as if the variable were not set.
    if (const char* x = std::getenv("XDG_STATE_HOME"); x != nullptr && *x == '/')
        return std::string(x) + "/kavotia-server";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::string(home) + "/.local/state/kavotia-server";
    return "kavotia-server-state";
}

}  // namespace

int main(int argc, char** argv) {
    // A write's signals never end the server: its write fails and says so.
    // Sent from outside they are ignored, and blocked in every thread (this
    // one's mask is theirs: the syncer's, each game's run's).
    sigset_t writes;
    // This has to come before the hall is made: a thread takes its mask from the one that starts
    // it, and a later change here would not reach threads already running. With the signals out of
    // the way, a write to a closed socket fails with EPIPE and one past the file size limit with
    // EFBIG.
    sigemptyset(&writes);
    sigaddset(&writes, SIGPIPE);
    sigaddset(&writes, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &writes, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    server::settings s;
    s.data = default_data();
    s.state = default_state();
    std::string cluster, export_to, export_into;
    server::cluster_settings cs;
    using setter = std::function<bool(const std::string&)>;
    // Makes a setter for a field of any whole-number type. The setter refers to the field itself,
    // so the settings must outlive it, as main's locals do.
    auto whole = [](auto& field, double low, double high) {
        return setter([&field, low, high](const std::string& v) {
            double d;
            // The range is checked first, so the cast to long long cannot overflow. The cast drops
            // the fraction, so 2.5 becomes 2 and is refused, while "1e3" passes as 1000.
            if (!number_of(v, low, high, d) || d != static_cast<double>(static_cast<long long>(d))) return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(d);
            return true;
        });
    };
    // The number goes straight into the field, even one out of range; that does no harm because a
    // refused value ends the program.
    auto real = [](double& field, double low, double high) {
        return setter([&field, low, high](const std::string& v) { return number_of(v, low, high, field); });
    };
    auto text = [](std::string& field) {
        return setter([&field](const std::string& v) {
            field = v;
            return !v.empty();
        });
    };
    // The options that take a value, under their full names with the dashes. A new one needs its
    // line here and in HELP; the switches without a value are compared by hand in the loop below,
    // before this table is asked.
    const std::map<std::string, setter> options = {
        {"--address", text(s.address)},
        {"--port", whole(s.port, 0, 65535)},
        {"--site", text(s.site)},
        {"--data", text(s.data)},
        {"--state", text(s.state)},
        {"--max-message", whole(s.max_message, 64, 1 << 24)},
        {"--max-roster", whole(s.max_roster, 64, 1 << 24)},
        {"--keys-per-second", real(s.keys_per_second, 0.1, 1e6)},
        {"--connections-per-address", whole(s.connections_per_address, 1, 1e6)},
        {"--unfinished-requests", whole(s.unfinished_requests, 1, 1e6)},
        {"--watchers-per-game", whole(s.watchers_per_game, 0, 1e6)},
        {"--games-per-hour", whole(s.games_per_hour, 0, 1e9)},
        {"--live-games", whole(s.live_games, 0, 1e9)},
        {"--max-keys", whole(s.max_keys, 1, 1e9)},
        {"--hello-timeout", real(s.hello_timeout, 0.01, 3600)},
        {"--send-queue", whole(s.send_queue, 1024, 1e10)},
        {"--unstarted-hours", real(s.unstarted_hours, 0, 1e6)},
        {"--idle-hours", real(s.idle_hours, 0, 1e6)},
        {"--keep-days", real(s.keep_days, 0, 1e6)},
        {"--sync-ms", whole(s.sync_ms, 1, 60000)},
        {"--anyone-wait", real(s.anyone_wait, 0, 3600)},
        {"--cluster", text(cluster)},
        {"--export-to-cluster", text(export_to)},
        {"--export", text(export_into)},
        {"--cluster-replicas", whole(cs.replicas, 1, 5)},
    };
    // Arguments take effect in the order given: an option given twice keeps its later value, and
    // --help or --version ends the program before anything after it is looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("kavotia-server (%s)\n", kavotia_build_id());
            return 0;
        }
        if (arg == "--trust-proxy") {
            s.trust_proxy = true;
            continue;
        }
        if (arg == "--relay-only") {
            // The load benchmark's baseline alone (bench/online_load.cpp).
            s.relay_only = true;
            continue;
        }
        // Split at the first '=', so a value may hold more of them. "--port=8080" looks up
        // "--port" and passes "8080"; a bare "--port" is looked up whole, and so is told that it
        // needs a value instead of being called unknown.
        const size_t eq = arg.find('=');
        const auto it = options.find(arg.substr(0, eq));
        if (it == options.end()) return usage("unknown option " + arg);
        if (eq == std::string::npos) return usage(arg + " needs a value (" + arg + "=...)");
        if (!it->second(arg.substr(eq + 1))) return usage("bad value in " + arg);
    }
    // An export does its copying and ends here, before the hall is made and before the state
    // folder would be created.
    if (!export_to.empty() || !export_into.empty()) {
        if (!export_to.empty() && !export_into.empty()) return usage("--export-to-cluster and --export go one way each");
        if (!export_into.empty() && cluster.empty()) return usage("--export=DIR needs --cluster=nats://...");
        // Each direction names its cluster by another option: --export-to-cluster carries the
        // addresses itself, --export takes them from --cluster.
        cs.urls = export_to.empty() ? cluster : export_to;
        const auto said = [](const std::string& line) { std::printf("kavotia-server: %s\n", line.c_str()); };
        try {
            // Made inside the try, since connecting throws cluster_error when the cluster cannot
            // be reached; the reason is then printed and the status is 1.
            server::jetstream js(cs);
            const int failed = export_to.empty() ? server::export_from_cluster(js, fs::absolute(export_into).string(), said)
                                                 : server::export_to_cluster(fs::absolute(s.state).string(), js, said);
            // Any result but 0 from the copying becomes status 1, so a script can tell an
            // incomplete copy from a full one.
            return failed == 0 ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavotia-server: %s\n", e.what());
            return 1;
        }
    }
    if (!cluster.empty())
        return usage("--cluster: this server serves its games from its state folder; --cluster goes with --export");
    std::error_code ec;
    // An unset site stays empty and is not turned into a path. The folders are made absolute so
    // that they no longer depend on the working directory.
    if (!s.site.empty()) s.site = fs::absolute(s.site, ec).string();
    s.data = fs::absolute(s.data, ec).string();
    s.state = fs::absolute(s.state, ec).string();
    // Makes the missing parents too, and a folder that is already there is no error, so a restart
    // passes here with its games in place.
    fs::create_directories(s.state, ec);
    if (ec) return usage("cannot make the state folder " + s.state + ": " + ec.message());
    try {
        // The hall is made first and handed to serve, whose result is the program's status. An
        // exception from either is printed and gives 1.
        server::hall games(s);
        return server::serve(games, s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavotia-server: %s\n", e.what());
        return 1;
    }
}
