# Each subsystem is one static library whose headers are reachable only through a
# private include root holding a single link named after the subsystem. A target
# can therefore include "reader/..." only if it links stockrill_reader, so a
# dependency that goes the wrong way fails to compile.

set(STOCKRILL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough)

function(stockrill_compile_options target)
  target_compile_options(${target} PRIVATE ${STOCKRILL_WARNINGS})
  if(STOCKRILL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A fuzz build instruments all code for libFuzzer's coverage and runs it under
# the address and undefined-behaviour sanitizers; only the fuzzer links libFuzzer.
if(STOCKRILL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "STOCKRILL_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# stockrill_subsystem(NAME SOURCES... [DEPENDS public... ] [PRIVATE_DEPENDS private...])
function(stockrill_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include-${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  add_library(stockrill_${name} STATIC ${ARG_SOURCES})
  target_include_directories(stockrill_${name} PUBLIC ${root})
  target_link_libraries(stockrill_${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_target_properties(stockrill_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  stockrill_compile_options(stockrill_${name})
endfunction()
