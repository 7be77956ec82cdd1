#include "host/window_start.h"

#include <cstdlib>

namespace host {
namespace {

constexpr const char* LOCALE = "LC_ALL";
constexpr const char* BUS = "DBUS_SESSION_BUS_ADDRESS";

std::optional<std::string> variable(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void put_back(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

sdl_start_settings::sdl_start_settings() : locale_(variable(LOCALE)), bus_(variable(BUS)) {
    setenv(LOCALE, "C", 1);
    // Without an address the bus library would start a bus for the
    // display, a process that outlives the game.
    bus_replaced_ = !bus_ || bus_->empty();
    if (bus_replaced_) setenv(BUS, "disabled:", 1);
}

sdl_start_settings::~sdl_start_settings() {
    put_back(LOCALE, locale_);
    if (bus_replaced_) put_back(BUS, bus_);
}

}  // namespace host
