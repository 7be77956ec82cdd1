/*
 * Runs nats-server processes for tests and waits until they can be used. start() fills nodes_ with
 * every node's ports and folder before launch() runs for the first, because each node's command
 * names the routes of the others. Readiness is judged from outside, by a TCP connection to the
 * client port and, for a cluster, by a leader line in a node's log. place() has to come before
 * start(), which asks it for the hosts.
 */
#include "nats_cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The host has to be a dotted IPv4 address, as inet_pton looks up no names.
bool takes_connections(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool have_nats_server() { return std::filesystem::exists(find_program("nats-server")); }

bool nats_cluster::start(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        auto n = std::make_unique<node>();
        n->client = free_port();
        // A lone node keeps 0 here, and launch() then passes no cluster options.
        n->route = count > 1 ? free_port() : 0;
        n->folder = folder + "/nats" + std::to_string(i);
        if (host_) n->host = host_(i);
        std::filesystem::create_directories(n->folder);
        nodes_.push_back(std::move(n));
    }
    for (int i = 0; i < count; ++i)
        if (!launch(i)) return false;
    for (int i = 0; i < count; ++i) {
        const node& n = *nodes_[i];
        if (!wait_for([&] { return takes_connections(n.host, n.client); })) {
            why_ = "node " + std::to_string(i) + " never took connections";
            return false;
        }
    }
    if (count > 1 &&
        !wait_for([&] {
            // Nodes can take connections before they have a leader. The leader and its followers
            // log the choice in different words, and one such line in one log is enough.
            for (auto& n : nodes_)
                if (file_text(n->folder + "/err").find("JetStream cluster new metadata leader") != std::string::npos ||
                    file_text(n->folder + "/err").find("Self is new JetStream cluster metadata leader") !=
                        std::string::npos)
                    return true;
            return false;
        })) {
        why_ = "JetStream chose no leader";
        return false;
    }
    return true;
}

bool nats_cluster::launch(int i) {
    node& n = *nodes_[i];
    std::vector<std::string> argv{"nats-server", "-js",  "-a", n.host, "-p", std::to_string(n.client),
                                  "-sd",         n.folder, "-n", "kavotia-test-" + std::to_string(i)};
    if (nodes_.size() > 1) {
        std::string routes;
        for (auto& other : nodes_) {
            // A node's own route is left out: of three nodes, node 1 is given those of 0 and 2.
            if (other.get() == &n) continue;
            if (!routes.empty()) routes += ",";
            routes += "nats://" + other->host + ":" + std::to_string(other->route);
        }
        argv.insert(argv.end(), {"--cluster_name", "kavotia-test", "--cluster",
                                 "nats://" + n.host + ":" + std::to_string(n.route), "--routes", routes});
    }
    // Wrapped last, so that the wrapper sees the whole command, cluster options included.
    if (wrap_) argv = wrap_(i, argv);
    if (!n.proc.start(argv, "", n.folder + "/out", n.folder + "/err")) {
        why_ = "nats-server could not be started";
        return false;
    }
    return true;
}

std::string nats_cluster::url(int i) const { return "nats://" + nodes_[i]->host + ":" + std::to_string(nodes_[i]->client); }

std::string nats_cluster::urls() const {
    std::string s;
    for (size_t i = 0; i < nodes_.size(); ++i) s += (s.empty() ? "" : ",") + url(static_cast<int>(i));
    return s;
}

// The node stays in nodes_ with its ports and folder, so urls() still lists it and restart_node()
// can launch it again.
void nats_cluster::kill_node(int i) { nodes_[i]->proc.stop(); }

bool nats_cluster::restart_node(int i) {
    // The ports are the same as before, so the other nodes' routes still lead to it. Only the
    // client port is waited for, not a leader.
    if (!launch(i)) return false;
    const node& n = *nodes_[i];
    return wait_for([&] { return takes_connections(n.host, n.client); });
}

void nats_cluster::place(host_of host, wrap_of wrap) {
    host_ = std::move(host);
    wrap_ = std::move(wrap);
}

std::string nats_cluster::errors() const {
    std::string s = why_;
    for (auto& n : nodes_) s += "\n" + file_text(n->folder + "/err");
    return s;
}
