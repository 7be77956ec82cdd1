// A site moved between a single server's state folder (the games'
// recordings and rosters, the lobby) and a cluster, either way, so that a
// site can start on one machine and grow, or leave the cluster again.
#pragma once

#include <functional>
#include <string>

#include "jetstream.h"

namespace server {

// Each game of the folder into the cluster: its keys on its subject, its
// lobby entry, its roster, its chat. A game the cluster already holds with
// the same keys is left as it is; one it holds with other keys is not
// touched, and said. `said` gets a line for each game. Returns the number
// of games that could not be moved. Throws cluster_error, and
// std::runtime_error for a folder that cannot be read.
int export_to_cluster(const std::string& state, jetstream& js, const std::function<void(const std::string&)>& said);

// Every game of the cluster into the folder, which holds no lobby yet; the
// recordings are written as the server writes them, byte for byte.
int export_from_cluster(jetstream& js, const std::string& state, const std::function<void(const std::string&)>& said);

}  // namespace server
