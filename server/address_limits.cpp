/*
 * Turns a client's address into the key the limits count under, and keeps a queue of times for
 * each key. drop_old takes times off the front and stops at the first one still within the span,
 * so add must be called with times that never go back.
 */
#include "address_limits.h"

#include <arpa/inet.h>

#include <cstring>
#include <iterator>

namespace server {

std::string address_key(const std::string& address) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
    char text[INET6_ADDRSTRLEN];
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        in_addr v4{};
        // An IPv4-mapped address holds the IPv4 one in its last four bytes.
        std::memcpy(&v4, v6.s6_addr + 12, 4);
        return inet_ntop(AF_INET, &v4, text, sizeof text) != nullptr ? text : address;
    }
    std::memset(v6.s6_addr + 8, 0, 8);
    if (inet_ntop(AF_INET6, &v6, text, sizeof text) == nullptr) return address;
    return std::string(text) + "/64";
}

// With a span of 3600 and now at 10000, 6400 goes and 6401 stays.
void address_times::drop_old(std::deque<int64_t>& times, int64_t now) const {
    while (!times.empty() && times.front() <= now - span_) times.pop_front();
}

size_t address_times::count(const std::string& address, int64_t now) {
    const auto it = times_.find(address);
    if (it == times_.end()) return 0;
    drop_old(it->second, now);
    if (!it->second.empty()) return it->second.size();
    times_.erase(it);
    return 0;
}

void address_times::add(const std::string& address, int64_t now) { times_[address].push_back(now); }

void address_times::forget_old(int64_t now) {
    for (auto it = times_.begin(); it != times_.end();) {
        drop_old(it->second, now);
        it = it->second.empty() ? times_.erase(it) : std::next(it);
    }
}

}  // namespace server
