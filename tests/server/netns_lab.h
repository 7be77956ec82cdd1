// Machines of a test's own on this one: network namespaces on a bridge,
// each with an address of its own, and a cut that parts some of them from
// the others (nftables in the namespace) and heals again. Needs root, as
// CI runs the tests; the names carry the test's pid, and everything is
// taken away when the lab goes.
#pragma once

#include <string>
#include <vector>

class netns_lab {
public:
    netns_lab() = default;
    ~netns_lab();
    netns_lab(const netns_lab&) = delete;
    netns_lab& operator=(const netns_lab&) = delete;

    // Makes `count` namespaces on a bridge; false with why() when this
    // machine does not allow it.
    bool start(int count);
    const std::string& why() const { return why_; }
    // The address of namespace i, and of this one (the bridge's), which
    // reaches every namespace.
    std::string address(int i) const;
    std::string own_address() const;
    // argv run inside namespace i.
    std::vector<std::string> inside(int i, const std::vector<std::string>& argv) const;
    // Namespace i no longer talks with the namespaces named (this one's
    // address still reaches it), until heal.
    bool cut(int i, const std::vector<int>& from);
    bool heal(int i);

private:
    std::string ns(int i) const;
    bool run(const std::vector<std::string>& argv);
    std::string prefix_, subnet_, bridge_;
    int count_ = 0;
    std::string why_;
};
