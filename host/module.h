/* The seam between the program and a host module (kavotia-window.so,
 * kavotia-terminal.so): plain C over plain data, so that a module carries
 * its own C++ runtime, hidden inside it, and nothing of C++ (no object, no
 * string, no exception) crosses over. host/module_host.h wraps the table
 * as a host::Host on the program's side; host/module_entry.h fills it from
 * a host::Host on the module's.
 *
 * A module exports one function, KAVOTIA_HOST_MODULE_ENTRY, which fills a
 * host_module table. The table grows at its end only: the program says in
 * `size` how much room it has, the module fills no more than that and
 * says how much it filled; a call past what was filled, or left NULL, is
 * optional and the program does without it (each says what it does then).
 * `version` changes only when a call that is there changes its meaning;
 * the program refuses a module of another version.
 *
 * Statuses: every call that may end the run returns a host_status,
 * HOST_GO_ON (-1) to go on, else the exit status the run ends with at once
 * (1 when the window is closed, 128 + its number after a signal), as the
 * run's own steps do (GO_ON, app/run.h). Why a call failed goes into the
 * caller's buffer `error`, cut to fit, always terminated. */
#ifndef KAVOTIA_HOST_MODULE_H
#define KAVOTIA_HOST_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KAVOTIA_HOST_MODULE_VERSION 2u
#define KAVOTIA_HOST_MODULE_ENTRY "kavotia_host_module"

/* HOST_GO_ON: go on; any other value: the run ends with it as its exit
 * status. */
typedef int host_status;
#define HOST_GO_ON (-1)

/* A host opened by a module, known to the program only by its address. */
typedef struct host_module_host host_module_host;

/* What the run asks of the host it opens (the window's options; the
 * terminal takes none). The strings are the settings' own words. It grows
 * at its end as the table does: a field past `size` was not given, and
 * the module takes it as its default. */
typedef struct host_module_options {
    uint32_t size;       /* the bytes given: sizeof (host_module_options) */
    int fullscreen;      /* open full screen */
    const char* palette; /* white, green, amber or paper */
    int width, height;   /* the inner size to open at; 0: as the desktop allows */
    const char* scaling; /* fit, whole or stretch */
    int text_only;       /* the terminal: lines of plain text, nothing drawn (--display=text) */
} host_module_options;

typedef struct host_module {
    uint32_t size;    /* the table's bytes: the caller's room, then what was filled */
    uint32_t version; /* KAVOTIA_HOST_MODULE_VERSION */

    /* Opens the host, or returns NULL with the reason in error. */
    host_module_host* (*open)(const host_module_options* options, char* error, size_t error_size);
    /* Gives back what the host took (the terminal, the desktop) and frees it. */
    void (*close)(host_module_host* host);

    /* The calls of host::Host (host/host.h), with the same meanings. */
    host_status (*present)(host_module_host* host, const uint8_t* image, int cursor_col, int cursor_row,
                           int cursor_visible);
    /* Writes up to room key presses into keys and their number into count;
     * those past room wait for the next call. */
    host_status (*take_keys)(host_module_host* host, uint16_t* keys, size_t room, size_t* count);
    host_status (*now)(host_module_host* host, uint32_t* ticks);
    host_status (*sleep)(host_module_host* host, uint32_t until, int wake_on_key);

    /* Optional: none rings no bell, none keeps no last screen. Neither
     * ends the run. */
    void (*beep)(host_module_host* host);
    void (*keep_last_screen)(host_module_host* host, const uint8_t* image);

    /* Optional: none holds no message pause, none shows no sign (which
     * never ends the run). */
    host_status (*message_pause)(host_module_host* host);
    void (*show_hold_sign)(host_module_host* host, int shown);

    /* Optional: none says nothing before it closes. */
    void (*farewell)(host_module_host* host, const char* text);

    /* Optional: none shows no note as the game starts. */
    void (*show_note)(host_module_host* host, const char* text);

    /* Optional, and called from any thread: host::Host::wake. Without it
     * a sleep returns at its time only (the program then sleeps for a
     * while at a time where it waits for more than the host). */
    void (*wake)(host_module_host* host);

    /* Optional: none shows no line of a game online. Never ends the run. */
    void (*show_notice)(host_module_host* host, const char* text);
} host_module;

/* The module's entry: fills table, up to table->size bytes of it, and sets
 * table->size to what it filled. Returns 0, or -1 when the room is less
 * than the calls every module has (open to sleep). */
typedef int (*host_module_entry)(host_module* table);

#ifdef __cplusplus
}
#endif

#endif
