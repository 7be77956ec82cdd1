// NATS servers with JetStream started by a test: one node, or several as
// one cluster, each on ports of its own of 127.0.0.1 and with its files in
// a folder of the test's, never the machine's own service.
#pragma once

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
    // nats://127.0.0.1:PORT of every node, comma-separated.
    std::string urls() const;
    int client_port(int node) const { return nodes_[node]->client; }
    void kill_node(int node);     // SIGKILL
    bool restart_node(int node);  // with its files as they were
    std::string errors() const;

private:
    struct node {
        child proc;
        int client = 0, route = 0;
        std::string folder;
    };
    bool launch(int i);
    std::vector<std::unique_ptr<node>> nodes_;
    std::string why_;
};

// Whether nats-server is there to be started.
bool have_nats_server();
