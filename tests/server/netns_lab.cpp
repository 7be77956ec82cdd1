/*
 * Builds a small network out of Linux namespaces by running the ip and nft commands one at a time.
 * start() makes a bridge and joins each namespace to it with a veth pair; inside() only prefixes a
 * command so that it runs in a namespace, and cut() and heal() use it to load and delete firewall
 * rules. A step that fails leaves its command and error output in why_.
 */
#include "netns_lab.h"

#include <unistd.h>

#include "support/game_run.h"
#include "support/process.h"

bool netns_lab::run(const std::vector<std::string>& argv) {
    temp_folder out;
    child c;
    if (!c.start(argv, "", out.path() + "/out", out.path() + "/err")) {
        why_ = argv[0] + " could not be started";
        return false;
    }
    if (c.wait(std::chrono::seconds(20)) != 0) {
        std::string line;
        for (const std::string& a : argv) line += a + " ";
        why_ = line + ": " + read_file(out.path() + "/err");
        return false;
    }
    return true;
}

std::string netns_lab::ns(int i) const { return prefix_ + "n" + std::to_string(i); }

bool netns_lab::start(int count) {
    if (geteuid() != 0) {
        why_ = "network namespaces need root";
        return false;
    }
    const int pid = static_cast<int>(getpid());
    // Linux allows an interface name 15 characters, so the pid is cut to five digits: pid 1234567
    // gives kv34567, and kv34567n0v for namespace 0's end on the bridge.
    prefix_ = "kv" + std::to_string(pid % 100000);
    bridge_ = prefix_ + "b";
    // Pid 1234567 gives "10.167.95.", from 100 + 67 and 12345 % 250.
    subnet_ = "10." + std::to_string(100 + pid % 100) + "." + std::to_string(pid / 100 % 250) + ".";
    if (!run({"ip", "link", "add", bridge_, "type", "bridge"})) return false;
    // Set before the first namespace is made, so that the destructor also clears up after a start
    // that fails halfway.
    count_ = count;
    if (!run({"ip", "addr", "add", own_address() + "/24", "dev", bridge_}) || !run({"ip", "link", "set", bridge_, "up"}))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::string veth = ns(i) + "v", peer = ns(i) + "p";
        // The peer gets its address after the move, because an interface loses its addresses when
        // it changes namespace.
        if (!run({"ip", "netns", "add", ns(i)}) || !run({"ip", "link", "add", veth, "type", "veth", "peer", "name", peer}) ||
            !run({"ip", "link", "set", veth, "master", bridge_}) || !run({"ip", "link", "set", veth, "up"}) ||
            !run({"ip", "link", "set", peer, "netns", ns(i)}) ||
            !run({"ip", "-n", ns(i), "addr", "add", address(i) + "/24", "dev", peer}) ||
            !run({"ip", "-n", ns(i), "link", "set", peer, "up"}) || !run({"ip", "-n", ns(i), "link", "set", "lo", "up"}))
            return false;
    }
    return true;
}

netns_lab::~netns_lab() {
    for (int i = 0; i < count_; ++i) {
        run({"ip", "netns", "del", ns(i)});
        // Usually gone with its namespace already; this is for a pair whose peer was never moved.
        // Failures here are ignored.
        run({"ip", "link", "del", ns(i) + "v"});
    }
    if (!bridge_.empty()) run({"ip", "link", "del", bridge_});
}

// Namespace 0 is .1, so i has to stay below 253 to keep clear of the bridge's .254.
std::string netns_lab::address(int i) const { return subnet_ + std::to_string(i + 1); }
std::string netns_lab::own_address() const { return subnet_ + "254"; }

std::vector<std::string> netns_lab::inside(int i, const std::vector<std::string>& argv) const {
    std::vector<std::string> all{"ip", "netns", "exec", ns(i)};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

// Both directions are dropped in namespace i, so the others need no rules of their own. Dropped
// packets get no answer: the far side sees silence, not a refused connection.
bool netns_lab::cut(int i, const std::vector<int>& from) {
    std::string set;
    for (int f : from) set += (set.empty() ? "" : ", ") + address(f);
    const std::string rules = "table inet kavotia_cut {\n"
                              "  chain in { type filter hook input priority 0; ip saddr { " +
                              set +
                              " } drop; }\n"
                              "  chain out { type filter hook output priority 0; ip daddr { " +
                              set + " } drop; }\n}\n";
    temp_folder f;
    const std::string file = f.path() + "/cut.nft";
    write_file(file, rules);
    return run(inside(i, {"nft", "-f", file}));
}

// False when no cut is in place, as there is no table to delete.
bool netns_lab::heal(int i) { return run(inside(i, {"nft", "delete", "table", "inet", "kavotia_cut"})); }
