// What the limits per address count by: one address as the limits see it,
// and the times of what each address did lately.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace server {

// The address a limit counts a connection under: an IPv4 address as it is
// (also when it comes as ::ffff:a.b.c.d), an IPv6 address as its /64 (the
// least one network is given, all of it one address here), written as
// "2001:db8:1:2::/64". Text that is no address is kept as it is.
std::string address_key(const std::string& address);

// The times at which each address did something (made a game, tried to),
// within the last `span` seconds. An address with nothing left in the span
// is forgotten, so that the table holds only the addresses of late.
class address_times {
public:
    explicit address_times(int64_t span) : span_(span) {}
    // How many times the address has within the span before now.
    size_t count(const std::string& address, int64_t now);
    void add(const std::string& address, int64_t now);
    // Every address with nothing within the span goes.
    void forget_old(int64_t now);
    size_t addresses() const { return times_.size(); }

private:
    void drop_old(std::deque<int64_t>& times, int64_t now) const;
    int64_t span_;
    std::map<std::string, std::deque<int64_t>> times_;
};

}  // namespace server
