# Shared helpers for the project's targets.

# Adds every immediate sub-folder of DIR that has a CMakeLists.txt (and DIR itself if it has one),
# so a new module needs no edit outside its own folder.
function(korvel_add_subdirs dir)
  set(base ${CMAKE_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base} ${CMAKE_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${base}/${child})
      if(EXISTS ${base}/${child}/CMakeLists.txt)
        add_subdirectory(${base}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
      else()
        korvel_add_subdirs(${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# Warnings as errors for our own code (never for third-party headers, which come in as SYSTEM).
function(korvel_warnings target)
  # -Wrestrict: GCC 12 reports false overlaps inside std::string at -O3 (the release preset).
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Every library linked stays linked: component types register themselves when their library
# loads, and a library nothing refers to by symbol (only by type name in a scene) would otherwise
# be dropped by the toolchain's default --as-needed.
add_link_options("LINKER:--no-as-needed")

# Fuzz builds (clang): every library gets libFuzzer's coverage hooks so the fuzzers steer through
# the real parsers; only the fuzz executables link the fuzzer's main. (clang 14 cannot emit the
# function-type checks of -fsanitize=function beside coverage in coroutine code: left out.)
if(KORVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KORVEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# korvel_library(NAME SOURCES... [DEPS libs...] [PUBLIC_DEPS libs...])
# A shared library with the project's include root and warnings. Shared, because component types
# register themselves from static initialisers in files nothing else refers to; a static archive
# would let the linker drop those objects and their types would be missing from scenes.
function(korvel_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} SHARED ${K_SOURCES})
  add_library(korvel::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_PUBLIC_DEPS} PRIVATE ${K_DEPS})
  korvel_warnings(${name})
endfunction()

# korvel_test(NAME SOURCES... LIBS libs... [LABELS labels...])
# One GoogleTest executable; each test case becomes a CTest test.
function(korvel_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  korvel_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT 300)
  if(K_LABELS)
    list(APPEND props LABELS "${K_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# korvel_bench(NAME SOURCES... LIBS libs...): a Google Benchmark executable (never a test).
function(korvel_bench name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS} benchmark::benchmark)
  korvel_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
