// The settings SDL's start sees in the window: the C locale and, where no
// message bus is named, one switched off; and the environment exactly as
// it was afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/window_start.h"

namespace {

// Each row puts the process environment into a known state, holds the settings object for one
// scope, and compares both variables during and after it. Unset and empty stay distinct
// throughout, as nullopt and "", so restoring one as the other fails the test.
std::optional<std::string> variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// The 1 makes setenv overwrite an existing value; without it the previous row's setting would
// survive.
void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

TEST(WindowStart, SdlStartsInTheCLocaleWithoutABusAndTheEnvironmentComesBack) {
    struct row {
        std::optional<std::string> locale, bus;
        std::string bus_during;
    };
    // An empty bus address counts as none named: row two sees "disabled:" inside the scope, then
    // "" again.
    const row rows[] = {
        {std::nullopt, std::nullopt, "disabled:"},
        {"de_DE.UTF-8", "", "disabled:"},
        {"", "unix:path=/run/user/0/bus", "unix:path=/run/user/0/bus"},
    };
    const std::optional<std::string> locale_before = variable("LC_ALL"),
                                     bus_before = variable("DBUS_SESSION_BUS_ADDRESS");
    for (const row& r : rows) {
        set_variable("LC_ALL", r.locale);
        set_variable("DBUS_SESSION_BUS_ADDRESS", r.bus);
        {
            // Needs a name: a temporary would be destroyed before the checks below.
            const host::sdl_start_settings settings;
            EXPECT_EQ(variable("LC_ALL"), std::optional<std::string>("C"));
            EXPECT_EQ(variable("DBUS_SESSION_BUS_ADDRESS"), std::optional<std::string>(r.bus_during));
        }
        EXPECT_EQ(variable("LC_ALL"), r.locale);
        EXPECT_EQ(variable("DBUS_SESSION_BUS_ADDRESS"), r.bus);
    }
    // Reached even after failed checks, since EXPECT_EQ doesn't return.
    set_variable("LC_ALL", locale_before);
    set_variable("DBUS_SESSION_BUS_ADDRESS", bus_before);
}

}  // namespace
