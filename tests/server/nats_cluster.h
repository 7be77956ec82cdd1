// NATS servers with JetStream started by a test: one node, or several as
// one cluster, each on ports of its own of 127.0.0.1 and with its files in
// a folder of the test's, never the machine's own service.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

class nats_cluster {
public:
    // Starts the nodes and waits until each takes connections (and, for a
    // cluster, until JetStream has a leader). False, with why in
    // errors(), when it could not.
    bool start(const std::string& folder, int nodes = 1);
    // Before start: node i listens on host(i) and is started by the argv
    // wrap(i, argv) gives (another network namespace, say).
    using host_of = std::function<std::string(int)>;
    using wrap_of = std::function<std::vector<std::string>(int, const std::vector<std::string>&)>;
    void place(host_of host, wrap_of wrap);
    // nats://127.0.0.1:PORT of every node, comma-separated.
    std::string urls() const;
    // nats://HOST:PORT of node i alone.
    std::string url(int node) const;
    void kill_node(int node);     // SIGKILL
    bool restart_node(int node);  // with its files as they were
    std::string errors() const;

private:
    struct node {
        child proc;
        int client = 0, route = 0;
        std::string host = "127.0.0.1";
        std::string folder;
    };
    bool launch(int i);
    std::vector<std::unique_ptr<node>> nodes_;
    std::string why_;
    host_of host_;
    wrap_of wrap_;
};

// Whether nats-server is there to be started.
bool have_nats_server();
