# Build helpers shared by every layer.

set(TARNWELL_WARNINGS -Wall -Wextra)

# Folders an installation makes are readable by everyone, whatever the
# umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Where the installed wizard finds its help file, as a path from the folder
# of the programs, so an installed tree can be moved as a whole.
set(TARNWELL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tarnwell)
file(RELATIVE_PATH TARNWELL_DATA_FROM_PROGRAMS
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${TARNWELL_DATA_DIR})

if(TARNWELL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TARNWELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARNWELL_FUZZ needs clang (CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

# tarnwell_library(name SOURCES ... DEPS ...): a layer's static library.
# Headers are included from the repository root ("tk/trace_log.h").
function(tarnwell_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TARNWELL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# tarnwell_test(name SOURCES ... DEPS ... ENV VAR=value ... LAUNCHER ...):
# one GoogleTest program, run by CTest (through the LAUNCHER command when
# given, such as xvfb-run). ENV entries may use generator expressions such
# as $<TARGET_FILE:oraemu_oci>.
function(tarnwell_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENV;LAUNCHER" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TARNWELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${A_LAUNCHER} $<TARGET_FILE:${name}>
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "TARNWELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};${A_ENV}")
endfunction()

# tarnwell_fuzzer(name SOURCES ... DEPS ...): a libFuzzer target, built only
# with TARNWELL_FUZZ. Its seed corpus lives in fuzz/corpus/<name>.
function(tarnwell_fuzzer name)
  if(NOT TARNWELL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TARNWELL_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  add_dependencies(fuzzers ${name})
endfunction()

# tarnwell_benchmark(name SOURCES ... DEPS ...): a Google Benchmark program.
function(tarnwell_benchmark name)
  if(NOT TARNWELL_BENCH OR NOT benchmark_FOUND OR TARNWELL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TARNWELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
