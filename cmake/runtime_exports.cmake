# Run with cmake -P at build time, when the program carries its own C++
# runtime: what the modules take from the program. A module is linked with
# no C++ runtime of its own, so each of its undefined symbols that the
# runtime's archive or the program's own archives define must come from the
# program, at dlopen. Writes OUTPUT, options for the program's link: an
# --undefined for each (so that the archive's part that defines it is
# linked in even when the program itself does not use it) and a dynamic
# list that exports just those.
#   -DNM=nm -DMODULES=a.so;b.so -DARCHIVES=libstdc++.a;... -DOUTPUT=file
cmake_minimum_required(VERSION 3.25)
foreach(var NM MODULES ARCHIVES OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "runtime_exports: ${var} is not set")
  endif()
endforeach()

# The first field of each line of nm's POSIX format, for lines whose type
# (the second field) matches types.
function(nm_symbols out types)
  # nm says "no symbols" of every empty member of an archive; only a
  # failure is worth showing.
  execute_process(COMMAND ${NM} --format=posix ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "runtime_exports: ${NM} ${ARGN} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) (${types})( |$)")
      list(APPEND symbols "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${symbols} PARENT_SCOPE)
endfunction()

set(wanted "")
foreach(module IN LISTS MODULES)
  nm_symbols(undefined "U|w" -D --undefined-only ${module})
  list(APPEND wanted ${undefined})
endforeach()
list(REMOVE_DUPLICATES wanted)

set(defined "")
foreach(archive IN LISTS ARCHIVES)
  nm_symbols(symbols "[TDBRVWuiS]" -g --defined-only ${archive})
  list(APPEND defined ${symbols})
endforeach()

set(exported "")
foreach(symbol IN LISTS wanted)
  if(symbol IN_LIST defined)
    list(APPEND exported "${symbol}")
  endif()
endforeach()
list(SORT exported)

get_filename_component(list_file ${OUTPUT}.list ABSOLUTE)
set(options "--dynamic-list=${list_file}\n")
set(entries "")
foreach(symbol IN LISTS exported)
  string(APPEND options "--undefined=${symbol}\n")
  string(APPEND entries "  ${symbol};\n")
endforeach()
# Written only when changed, so that the program is linked again only then.
file(CONFIGURE OUTPUT ${list_file} CONTENT "{\n${entries}};\n" @ONLY)
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${options}" @ONLY)
