// A host module behind the plain table, wrapped as a host::Host.
#include "host/module_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

namespace host {

// Turns a shared library that exports a C table of calls into a host::Host. open_module_host asks
// load_module for the file's table; fill_from_module finds the file by trying two places, and
// load_module checks the table and keeps it in a static map. A host is then opened through the
// table and wrapped in module_host, whose overrides pass their calls on to it. No exception may
// cross the table, so go_on turns a returned status back into a run_end on this side. module_host
// holds only a reference to its table, which must therefore stay where it is while the host
// exists.
bool fill_from_module(const char* file, const char* entry_name, std::string& error,
                      const std::function<bool(void* entry, std::string& why)>& fill) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both places are worked out from the program's own file, so the working directory plays no
    // part: /opt/k/bin/kavotia looks in /opt/k/bin, then in /opt/k/bin/../lib/kavotia.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = std::string("cannot find ") + file + ": " + ec.message();
        return false;
    }
    std::string why;
    for (const fs::path& path : {self.parent_path() / file, self.parent_path() / ".." / "lib" / "kavotia" / file}) {
        if (!fs::exists(path, ec)) continue;
        // RTLD_NOW makes an unresolved symbol fail here, where the next place can still be tried,
        // and not in the middle of a later call. RTLD_LOCAL keeps the module's symbols out of the
        // lookups of libraries loaded after it.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            why = dlerror();
            continue;
        }
        void* entry = dlsym(module, entry_name);
        if (entry == nullptr) {
            why = dlerror();
            continue;
        }
        if (fill(entry, why)) return true;
    }
    // An empty why means that neither file was there; otherwise it holds the failure of the last
    // file tried.
    error = why.empty() ? std::string("cannot find ") + file + " beside the program or in ../lib/kavotia"
                        : std::string("cannot load ") + file + ": " + why;
    return false;
}

namespace {

// The table of a module, loaded once and kept for the rest of the process
// (the hosts it opens run its code); nullptr with the reason in error.
const host_module* load_module(const char* file, std::string& error) {
    // Only successes are stored, so a failed load is tried again on the next call. A std::map
    // never moves its elements, which keeps the returned pointers good when other modules are
    // added.
    static std::map<std::string, host_module> loaded;
    if (auto known = loaded.find(file); known != loaded.end()) return &known->second;
    host_module table{};
    const bool found = fill_from_module(file, KAVOTIA_HOST_MODULE_ENTRY, error, [&](void* entry, std::string& why) {
        // Cleared on each try, because a file refused before this one may have written part of the
        // table.
        table = host_module{};
        table.size = sizeof table;
        if (reinterpret_cast<host_module_entry>(entry)(&table) != 0 || table.version != KAVOTIA_HOST_MODULE_VERSION) {
            why = "not a module of this kavotia (version " + std::to_string(table.version) + ")";
            return false;
        }
        return true;
    });
    if (!found) return nullptr;
    // What the module did not fill, it does not have.
    auto* bytes = reinterpret_cast<unsigned char*>(&table);
    // The overrides test the optional calls for null, so the tail has to be zero. The min keeps
    // the start of the fill inside the table if the module reports a larger size.
    std::fill(bytes + std::min<size_t>(table.size, sizeof table), bytes + sizeof table, 0);
    return &loaded.emplace(file, table).first->second;
}

// A call's status: the run ends with any but HOST_GO_ON.
void go_on(host_status status) {
    if (status != HOST_GO_ON) throw run_end{status};
}

class module_host final : public Host {
public:
    module_host(const host_module& calls, host_module_host* opened) : calls_(calls), host_(opened) {}
    ~module_host() override { calls_.close(host_); }
    // A copy would close the same opened host a second time.
    module_host(const module_host&) = delete;
    module_host& operator=(const module_host&) = delete;

    void present(const uint8_t* image, const cursor_state& cursor) override {
        go_on(calls_.present(host_, image, cursor.col, cursor.row, cursor.visible ? 1 : 0));
    }
    void take_keys(std::deque<uint16_t>& queue) override {
        uint16_t keys[64];
        size_t count = 0;
        // A full buffer may mean that more keys wait, so only a short count ends the loop: 130
        // keys come as 64, 64 and 2, and exactly 64 need a second call that gives 0.
        do {
            go_on(calls_.take_keys(host_, keys, std::size(keys), &count));
            queue.insert(queue.end(), keys, keys + count);
        } while (count == std::size(keys));
    }
    uint32_t now() override {
        uint32_t ticks = 0;
        go_on(calls_.now(host_, &ticks));
        return ticks;
    }
    void sleep(uint32_t until, bool wake_on_key) override { go_on(calls_.sleep(host_, until, wake_on_key ? 1 : 0)); }
    void beep() override {
        if (calls_.beep != nullptr) calls_.beep(host_);
    }
    void keep_last_screen(const uint8_t* image) override {
        if (calls_.keep_last_screen != nullptr) calls_.keep_last_screen(host_, image);
    }
    void message_pause() override {
        if (calls_.message_pause != nullptr) go_on(calls_.message_pause(host_));
    }
    void farewell(const char* text) override {
        if (calls_.farewell != nullptr) calls_.farewell(host_, text);
    }
    void show_hold_sign(bool shown) override {
        if (calls_.show_hold_sign != nullptr) calls_.show_hold_sign(host_, shown ? 1 : 0);
    }
    void show_note(const char* text) override {
        if (calls_.show_note != nullptr) calls_.show_note(host_, text);
    }
    void wake() override {
        if (calls_.wake != nullptr) calls_.wake(host_);
    }
    void show_notice(const char* text) override {
        if (calls_.show_notice != nullptr) calls_.show_notice(host_, text);
    }

private:
    const host_module& calls_;
    host_module_host* host_;
};

}  // namespace

std::unique_ptr<Host> open_module_host(const char* file, const host_module_options& options, std::string& error) {
    const host_module* calls = load_module(file, error);
    if (calls == nullptr) return nullptr;
    // Starts empty so that error is a terminated string even if the module writes no reason.
    char module_error[512] = "";
    host_module_host* opened = calls->open(&options, module_error, sizeof module_error);
    if (opened == nullptr) {
        error = module_error;
        return nullptr;
    }
    return std::make_unique<module_host>(*calls, opened);
}

}  // namespace host
