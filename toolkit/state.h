// Where the game's state lives: each part of it (the campaign, the
// results, the generator, the display, the key queue and the host, the
// data files) is declared with GAME_STATE, so that every thread has a
// game of its own. One process may then keep several games, each waiting
// in its own thread at its key read (app::door_session), and a thread
// that plays no game never touches another's.
//
// The game is linked into the program itself, never into a shared
// library, so each part is found at a fixed place from the thread's own
// (the local-exec model): reading it costs what reading a global does,
// with no table to look it up in first. The web build has no threads, and
// its thread_local is a plain global.
#pragma once

#ifdef __EMSCRIPTEN__
#define GAME_STATE thread_local
#else
#define GAME_STATE thread_local __attribute__((tls_model("local-exec")))
#endif
