/*
 * A dying peer leaves its room, which would otherwise keep dangling pointers.
 */
#include "peer.h"

#include "room.h"

namespace server {

peer::~peer() {
    if (playing != nullptr) playing->leave(*this);
}

}  // namespace server
