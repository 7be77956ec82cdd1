# The web build, configured with emcmake (make web): the page's site in
# site/ (index.html, kavotia.js, kavotia.wasm) and the headless program for
# node in node/, both from the same libraries as the native game. Debian's
# emscripten needs NODE_PATH=/usr/share/nodejs for its optimiser.
set(KAVOTIA_WEB_DATA "" CACHE PATH "A native build's data folder: kavotia.dat and kavotia.cg2")
if(NOT EXISTS "${KAVOTIA_WEB_DATA}/kavotia.cg2")
  message(FATAL_ERROR "KAVOTIA_WEB_DATA must name a native build's data folder (make web sets it)")
endif()

# The game throws to end a run from deep inside a wait.
set(KAVOTIA_WEB_FLAGS -fexceptions)
foreach(target kavotia_pc kavotia_toolkit kavotia_game kavotia_host_headless kavotia_host_signals kavotia_host_browser
               kavotia_png kavotia_app)
  target_compile_options(${target} PRIVATE ${KAVOTIA_WEB_FLAGS})
endforeach()

# The page. Its waits are Promises (ASYNCIFY); the roster and the pictures
# are built into the module, in the folder the game runs in.
add_executable(kavotia_site app/page_main.cpp app/web_start.cpp)
# The page's parts, each its own file, put ahead of the module; and how to
# play, which the page's Help shows.
set(KAVOTIA_PAGE_PARTS web/page.js web/online.js web/my_games.js web/turn_told.js web/saves.js web/touch.js
                       web/transcript.js web/help.js web/dialogs.js)
set(KAVOTIA_HOW_TO_PLAY ${CMAKE_SOURCE_DIR}/docs/how-to-play.md)
set(KAVOTIA_PAGE_PRE_JS)
# index.html is copied when the module is linked: a change to it alone links again.
set(KAVOTIA_PAGE_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/never_waiting.txt)
foreach(part ${KAVOTIA_PAGE_PARTS})
  list(APPEND KAVOTIA_PAGE_PRE_JS "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/${part}")
  list(APPEND KAVOTIA_PAGE_DEPENDS ${CMAKE_SOURCE_DIR}/${part})
endforeach()
# ASYNCIFY instruments every function that may be on the stack while a wait
# is pending; by itself it takes every indirect call (a virtual call, a
# call through the exceptions' invoke_ helpers) as one that may wait, which
# instruments most of the libraries too. The game's waits are reached only
# from the game's own code, its hosts and the run around them, never from
# inside the C++ and C libraries (their callbacks into the game,
# std::function in the PNG writer, never wait) nor from the app's files,
# options, settings, recordings, logs, reports and transcript, which are
# called between waits; those are left as they are: a smaller and faster
# module. The names are the module's own, as the linker writes them.
set(KAVOTIA_NEVER_WAITING
  "std::*" "bool std::*" "int std::*" "void* std::*" "virtual thunk to std::*"
  "__cxxabiv1::*" "operator new*"
  fclose fflush fread __fwritex printf_core __vfprintf_internal pop_arg __toread __uflow read_whole_file
  "app::parse_*" "app::json_*" "app::data_*" "app::file_*" "app::frame_log::*" "app::recorder::*"
  "app::*settings*" "app::*save*" "app::speech::*" "app::write_file_whole*" "app::transcript::*"
  "app::screen_text*" "app::next_screen_text*" "app::shown_text*" "host::png_*" "host::zlib_*")
list(JOIN KAVOTIA_NEVER_WAITING "\n" KAVOTIA_NEVER_WAITING_LINES)
file(WRITE ${CMAKE_BINARY_DIR}/never_waiting.txt.new "${KAVOTIA_NEVER_WAITING_LINES}\n")
configure_file(${CMAKE_BINARY_DIR}/never_waiting.txt.new ${CMAKE_BINARY_DIR}/never_waiting.txt COPYONLY)
target_compile_options(kavotia_site PRIVATE ${KAVOTIA_WEB_FLAGS})
target_link_libraries(kavotia_site PRIVATE kavotia_app kavotia_toolkit kavotia_host_browser kavotia_host_api)
set_target_properties(kavotia_site PROPERTIES OUTPUT_NAME kavotia SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  LINK_DEPENDS "${KAVOTIA_PAGE_DEPENDS};${KAVOTIA_HOW_TO_PLAY};${KAVOTIA_WEB_DATA}/kavotia.dat;${KAVOTIA_WEB_DATA}/kavotia.cg2")
target_link_options(kavotia_site PRIVATE ${KAVOTIA_WEB_FLAGS}
  -sENVIRONMENT=web -sASYNCIFY "-sASYNCIFY_IMPORTS=[\"page_wait\",\"page_message_pause\"]"
  -sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/never_waiting.txt
  -sEXPORTED_FUNCTIONS=_kavotia_page_run,_kavotia_page_run_online,_kavotia_page_key_value,_kavotia_page_listen,_kavotia_page_build,_kavotia_page_palette,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS -sALLOW_MEMORY_GROWTH=1 --no-entry
  ${KAVOTIA_PAGE_PRE_JS}
  "SHELL:--embed-file ${KAVOTIA_HOW_TO_PLAY}@/kavotia/how-to-play.md"
  "SHELL:--embed-file ${KAVOTIA_WEB_DATA}/kavotia.dat@/kavotia/kavotia.dat"
  "SHELL:--embed-file ${KAVOTIA_WEB_DATA}/kavotia.cg2@/kavotia/kavotia.cg2")
add_custom_command(TARGET kavotia_site POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/site/index.html)

# The program itself, for node: the native command line, reading and
# writing real files.
target_sources(kavotia PRIVATE app/web_start.cpp)
target_compile_options(kavotia PRIVATE ${KAVOTIA_WEB_FLAGS})
set_target_properties(kavotia PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_env.js)
target_link_options(kavotia PRIVATE ${KAVOTIA_WEB_FLAGS} "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node_env.js"
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
