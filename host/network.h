/* The seam between the program and its network module
 * (kavotia-network.so), loaded only by a game joined online: a WebSocket
 * and HTTP, plain or over TLS, as plain C over plain data, so that the
 * module carries its own C++ runtime, Boost and OpenSSL's libraries, and
 * nothing of them is loaded by a game that never joins.
 *
 * A module exports one function, KAVOTIA_NETWORK_MODULE_ENTRY, which fills
 * a network_module table. It grows at its end as host/module.h's does: the
 * program says in `size` how much room it has, the module fills what it
 * knows and says how much. A connection is worked by one thread of the
 * module's, started by socket_open and joined by socket_close; nothing of
 * the module runs once every connection is closed. Why a call failed goes
 * into the caller's buffer `error`, cut to fit, always terminated. */
#ifndef KAVOTIA_NETWORK_MODULE_H
#define KAVOTIA_NETWORK_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KAVOTIA_NETWORK_MODULE_VERSION 1u
#define KAVOTIA_NETWORK_MODULE_ENTRY "kavotia_network_module"

/* A WebSocket, known to the program only by its address. */
typedef struct network_socket network_socket;

/* Called from the module's thread each time something comes that
 * socket_next gives: the program's wait wakes. Must be safe to call from
 * any thread. */
typedef void (*network_wake)(void* data);

/* What socket_next gives. */
typedef enum network_event {
    NETWORK_NOTHING = 0, /* nothing waits */
    NETWORK_OPEN,        /* the connection is made, messages may be sent */
    NETWORK_MESSAGE,     /* a text message */
    NETWORK_CLOSED,      /* the connection failed or ended: the text says why; nothing comes after it */
    NETWORK_UNTRUSTED,   /* as NETWORK_CLOSED, the server's certificate not trusted: connecting again fails as well */
} network_event;

/* An HTTP answer: its status and body, the module's until freed. */
typedef struct network_reply {
    int status;       /* 0 when no answer came (error says why) */
    char* body;       /* the body's bytes (not terminated) */
    size_t body_size;
} network_reply;

typedef struct network_module {
    uint32_t size;    /* the table's bytes: the caller's room, then what was filled */
    uint32_t version; /* KAVOTIA_NETWORK_MODULE_VERSION */

    /* Connects to url (ws://HOST[:PORT]/PATH or wss://...) in a thread of
     * the module's: NETWORK_OPEN or NETWORK_CLOSED comes first. Over TLS
     * the server's certificate is verified against the system's
     * certificates (the default paths), its name against HOST, with HOST
     * sent as the server name. NULL only when url cannot be read. */
    network_socket* (*socket_open)(const char* url, network_wake wake, void* wake_data, char* error,
                                   size_t error_size);
    /* Queues a text message to be sent; 0, or -1 once the socket is closed. */
    int (*socket_send)(network_socket* socket, const char* text, size_t size);
    /* The next event, without waiting; a message's or a close's text in
     * *text and *size, the module's until the next call. */
    network_event (*socket_next)(network_socket* socket, const char** text, size_t* size);
    /* Closes the connection, joins its thread and frees it. */
    void (*socket_close)(network_socket* socket);

    /* An HTTP request to url (http://... or https://..., verified as a
     * socket's), made in the calling thread: method "GET" or "POST", a body
     * of that content type (NULL for none). Returns 0 with the answer in
     * reply, or -1 with error. */
    int (*http)(const char* method, const char* url, const char* content_type, const char* body, size_t body_size,
                network_reply* reply, char* error, size_t error_size);
    /* Frees what an answer holds. */
    void (*reply_free)(network_reply* reply);
} network_module;

/* The module's entry: fills table, up to table->size bytes of it, and sets
 * table->size to what it filled. Returns 0, or -1 when the room is less
 * than the table. */
typedef int (*network_module_entry)(network_module* table);

#ifdef __cplusplus
}
#endif

#endif
