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
  # -Wrestrict, -Wstringop-overflow: GCC 12 reports false overlaps and overflows inside
  # std::string and std::vector copies at -O3 (the release preset).
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-stringop-overflow>)
endfunction()

# Libraries are static unless BUILD_SHARED_LIBS is on (the ci preset turns it on). A shared
# library must name every library it uses: --no-undefined makes a missing link edge (an include
# of a layer the library does not link, e.g. an upward include) fail when that library links.
option(BUILD_SHARED_LIBS "Build the project's libraries shared" OFF)
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
# Shared, every library goes to one folder: a program's run path is then one folder, not one per
# library, which the dynamic loader searches for each system library before the system's own
# (over a thousand failed opens at every start). Calls between functions of one library bind
# inside it when it links (-Bsymbolic-functions), so starting a program resolves far fewer
# symbols; data (statics, type information) is still shared across the libraries as before.
if(BUILD_SHARED_LIBS)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
endif()

# lld when the compiler can use it: the same programs as GNU ld in well under half its CPU time.
# Not in the address-sanitizer build, which keeps its GNU ld and full debug information: its leak
# checker's thread that stops the others at exit (GCC 12's) crashed there, in most runs of an
# age-gate flow, in a korvel built with line tables only; the build it was vetted with stays.
option(KORVEL_LLD "Link with lld when the compiler can use it" ON)
if(KORVEL_LLD AND NOT KORVEL_SANITIZE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KORVEL_HAVE_LLD)
  if(KORVEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# korvel_not_for_tests(TARGET...): programs no test runs stay out of the sanitizer builds'
# default target (make sanitize, make tsan, make fuzz build what their tests and fuzzers use).
function(korvel_not_for_tests)
  if(KORVEL_SANITIZE OR KORVEL_TSAN OR KORVEL_FUZZ)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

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

# korvel_library(NAME SOURCES... [DEPS libs...] [PUBLIC_DEPS libs...] [MODULE function])
# A library with the project's include root and warnings. MODULE names the library's install
# function (e.g. engine::InstallUi), defined in module.cpp of the calling folder (added to the
# sources) and declared in its module.h; tests linking the library install it (korvel_test).
function(korvel_library name)
  cmake_parse_arguments(K "" "MODULE" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(K_MODULE)
    list(APPEND K_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/module.cpp)
    list(REMOVE_DUPLICATES K_SOURCES)
  endif()
  add_library(${name} ${K_SOURCES})
  add_library(korvel::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_PUBLIC_DEPS} PRIVATE ${K_DEPS})
  korvel_warnings(${name})
  set_target_properties(${name} PROPERTIES KORVEL_LIBRARY TRUE)
  if(K_MODULE)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
      KORVEL_MODULE ${K_MODULE} KORVEL_MODULE_HEADER ${folder}/module.h)
  endif()
endfunction()

# korvel_folder_library(NAME [DEPS libs...] [PUBLIC_DEPS libs...] [MODULE function])
# A library of every *.cpp of the calling folder (a new file needs no edit here).
function(korvel_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  korvel_library(${name} SOURCES ${sources} ${ARGN})
endfunction()

# The modules a target installs: its own, or else those of the project libraries it links
# (a module installs the modules it builds on, so the walk stops at the first one).
function(korvel_modules_of target out_modules out_headers)
  set(modules)
  set(headers)
  get_target_property(module ${target} KORVEL_MODULE)
  if(module)
    get_target_property(header ${target} KORVEL_MODULE_HEADER)
    set(modules ${module})
    set(headers ${header})
  else()
    get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep})
        get_target_property(ours ${dep} KORVEL_LIBRARY)
        if(ours)
          korvel_modules_of(${dep} m h)
          list(APPEND modules ${m})
          list(APPEND headers ${h})
        endif()
      endif()
    endforeach()
  endif()
  set(${out_modules} ${modules} PARENT_SCOPE)
  set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

# Writes NAME_modules.cpp, which installs the modules of the project libraries in LIBS before the
# first test (KIND TEST, tests/support/modules.h) or when the program starts (KIND MAIN).
function(korvel_install_source name kind libs out_source)
  set(modules)
  set(headers)
  foreach(lib IN LISTS libs)
    if(TARGET ${lib})
      get_target_property(ours ${lib} KORVEL_LIBRARY)
      if(ours)
        korvel_modules_of(${lib} m h)
        list(APPEND modules ${m})
        list(APPEND headers ${h})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES modules)
  list(REMOVE_DUPLICATES headers)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_modules.cpp)
  set(text "// Generated by korvel_install_source: the modules of the libraries ${name} links.\n")
  if(kind STREQUAL "TEST")
    string(APPEND text "#include \"tests/support/modules.h\"\n")
  endif()
  foreach(h IN LISTS headers)
    string(APPEND text "#include \"${h}\"\n")
  endforeach()
  set(calls "")
  foreach(m IN LISTS modules)
    string(APPEND calls "    ${m}();\n")
  endforeach()
  if(kind STREQUAL "TEST")
    string(APPEND text "KORVEL_TEST_INSTALL([] {\n${calls}});\n")
  else()
    string(APPEND text "namespace {\n[[maybe_unused]] const bool kInstalled = [] {\n${calls}    return true;\n}();\n}  // namespace\n")
  endif()
  file(CONFIGURE OUTPUT ${source} CONTENT "${text}")
  set(${out_source} ${source} PARENT_SCOPE)
endfunction()

option(KORVEL_UNITY_TESTS "Compile each test executable's files in batches (unity build)" ON)

# korvel_test(NAME SOURCES... LIBS libs... [LABELS labels...])
# One GoogleTest executable; each test case becomes a CTest test. The modules of the project
# libraries in LIBS are installed before the first test (tests/support/modules.h).
function(korvel_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  korvel_install_source(${name} TEST "${K_LIBS}" install_source)
  add_executable(${name} ${K_SOURCES} ${install_source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  korvel_warnings(${name})
  # Test files are compiled eight to a unit: the headers and the inline code they share (GoogleTest,
  # the standard library, the engine's) are then compiled once per batch, about half the compile
  # time of the tests. A file whose helpers in an anonymous namespace share a name with another
  # file's of the same executable is left out of the batches with
  #   set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # (-Wsubobject-linkage takes the batched files for headers, so it is off here.)
  if(KORVEL_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_compile_definitions(${name} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT 300)
  if(K_LABELS)
    list(APPEND props LABELS "${K_LABELS}")
  endif()
  # Listing the tests of a sanitizer build on a busy two-core machine can take longer than the
  # default 5 s discovery time-out.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# korvel_bench(NAME SOURCES... LIBS libs...): a Google Benchmark executable (never a test); the
# modules of its libraries are installed when it starts.
function(korvel_bench name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  korvel_install_source(${name} MAIN "${K_LIBS}" install_source)
  add_executable(${name} ${K_SOURCES} ${install_source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS} benchmark::benchmark)
  korvel_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
