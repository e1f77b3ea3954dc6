# Build helpers shared by every module folder.
#
#   kit_library(<name> [SOURCES ...] [DEPS ...])
#       A deliverable module of the kit: a static library whose objects also
#       go into the umbrella library `corvala`. Without SOURCES it is a
#       header-only INTERFACE library, which the umbrella links instead.
#   kit_platform_library(<name> [SOURCES ...] [DEPS ...])
#       A stand-in for something outside the repository (platform/). Without
#       SOURCES it is a header-only INTERFACE library.
#   kit_test(<name> SOURCES ... [DEPS ...] [THREADED])
#       A GoogleTest program registered with CTest. THREADED labels its tests
#       "threaded", which the ThreadSanitizer build runs.
#   kit_bench(<name> SOURCES ... [DEPS ...])
#       A Google Benchmark program (built, never run by CTest).
#   kit_fuzz(<name> SOURCES ... [DEPS ...] CORPUS <dir> [DICT <file>]
#            [MAX_LEN <bytes>])
#       A libFuzzer target when KIT_FUZZ is on, with a target `fuzz_<name>`
#       that runs it for KIT_FUZZ_SECONDS on a working corpus in the build
#       tree, seeded from CORPUS, with the dictionary DICT and inputs of up
#       to MAX_LEN bytes (libFuzzer's default is 4096). Otherwise a CTest
#       test that replays every file of CORPUS through the same entry point.
#
# A KIT_FUZZ build compiles every target with coverage instrumentation, so
# that the fuzzers see the edges of the libraries they link, not only their
# own. Configure it with clang: -DKIT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
# -DCMAKE_C_COMPILER=clang, usually with KIT_SANITIZE="address;undefined".
#
# In the libc++ build (cmake/libcxx.cmake) each helper skips a target that is
# left out there or that lists a left-out target in DEPS.

set(KIT_WARNING_FLAGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's notes on Arm that the passing of some aggregates changed in GCC 7.1:
  # they concern mixing objects with ones built by GCC 6 or older only.
  list(APPEND KIT_WARNING_FLAGS -Wno-psabi)
endif()
if(KIT_WERROR)
  list(APPEND KIT_WARNING_FLAGS -Werror)
endif()

# Floating-point results are the same on every processor: no compiler may fuse
# a multiply and an add into one instruction with a single rounding (GCC does
# by default where the processor has one, as on Arm; clang within one
# expression). Everything built here follows it, the tests included.
add_compile_options(-ffp-contract=off)

if(KIT_SANITIZE)
  set(_kit_sanitize_list ${KIT_SANITIZE})
  # -fsanitize=undefined leaves out float-to-int conversions that overflow;
  # they are undefined all the same.
  if("undefined" IN_LIST _kit_sanitize_list)
    list(APPEND _kit_sanitize_list float-cast-overflow)
  endif()
  string(REPLACE ";" "," _kit_sanitizers "${_kit_sanitize_list}")
  add_compile_options(-fsanitize=${_kit_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_kit_sanitizers})
endif()

if(KIT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
  set(KIT_FUZZ_SECONDS 600 CACHE STRING "Run time of each fuzz_<name> target")
endif()

# The environment of every test, so that `ctest -R <test>` in any build tree
# runs a test as CI does.
#
# Every test runs without Mesa's shader disk cache: its writer thread ends in
# an exit handler while LeakSanitizer's exit check walks the threads, which
# then crashes now and then; tests keep no cache anyway.
set(KIT_TEST_ENVIRONMENT MESA_SHADER_CACHE_DISABLE=true)
# Mesa's OpenGL ES driver, which the graphics tests draw with, is not built
# with the sanitizers: its leaks and its threads are exempted by these files.
set(_kit_mesa_suppressions ${PROJECT_SOURCE_DIR}/platform/nacre/gfx/sanitizers)
if("address" IN_LIST KIT_SANITIZE)
  # The sanitizer's record of dynamic TLS blocks (kept by intercepting
  # __tls_get_addr) can hold a stale entry once Mesa's driver has come and
  # gone, and the leak check at exit then crashes reading it; blocks of the
  # kit's own code are static TLS, which the check still scans.
  list(APPEND KIT_TEST_ENVIRONMENT
       ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
       LSAN_OPTIONS=suppressions=${_kit_mesa_suppressions}/mesa.lsan.supp)
endif()
if("undefined" IN_LIST KIT_SANITIZE)
  list(APPEND KIT_TEST_ENVIRONMENT
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()
if("thread" IN_LIST KIT_SANITIZE)
  # llvmpipe's rasterizer threads run generated code, whose frames no
  # suppression can name: the driver draws on the calling thread here.
  list(APPEND KIT_TEST_ENVIRONMENT LP_NUM_THREADS=0
       "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${_kit_mesa_suppressions}/mesa.tsan.supp")
endif()

set_property(GLOBAL PROPERTY KIT_MODULES "")
set_property(GLOBAL PROPERTY KIT_THREADED_TESTS "")
set_property(GLOBAL PROPERTY KIT_TARGETS "")

# Sets <out> to TRUE iff target <name>, declared with the helper arguments that
# follow, is left out of this build: it is on the left-out list, or one of its
# DEPS is. A target left out this way joins the list, so its dependents follow.
function(_kit_left_out out name)
  cmake_parse_arguments(ARG "THREADED" "CORPUS;DICT;MAX_LEN" "SOURCES;DEPS"
                        ${ARGN})
  get_property(left_out GLOBAL PROPERTY KIT_LEFT_OUT)
  set(result FALSE)
  foreach(item IN ITEMS ${name} LISTS ARG_DEPS)
    if(item IN_LIST left_out)
      set(result TRUE)
    endif()
  endforeach()
  if(result AND NOT name IN_LIST left_out)
    set_property(GLOBAL APPEND PROPERTY KIT_LEFT_OUT ${name})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_kit_configure_target name)
  set_property(GLOBAL APPEND PROPERTY KIT_TARGETS ${name})
  get_target_property(type ${name} TYPE)
  # Headers are included by their path from the top of the tree, generated
  # ones from the build tree; installed, all of them from include/.
  set(include_dirs $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                   $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}>
                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The headers need C++17, in this tree and in a host built against the
  # installed kit, whatever the host's compiler takes by default.
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${include_dirs})
    target_compile_features(${name} INTERFACE cxx_std_17)
  else()
    target_include_directories(${name} PUBLIC ${include_dirs})
    target_compile_features(${name} PUBLIC cxx_std_17)
    target_compile_options(${name} PRIVATE ${KIT_WARNING_FLAGS})
    if(KIT_LOG_TO_STDERR)
      target_compile_definitions(${name} PRIVATE NACRE_LOG_TO_STDERR=1)
    endif()
  endif()
endfunction()

function(_kit_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  _kit_configure_target(${name})
endfunction()

function(kit_library name)
  _kit_left_out(left_out ${name} ${ARGN})
  if(left_out)
    return()
  endif()
  _kit_add_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KIT_MODULES ${name})
endfunction()

function(kit_platform_library name)
  _kit_left_out(left_out ${name} ${ARGN})
  if(left_out)
    return()
  endif()
  _kit_add_library(${name} ${ARGN})
endfunction()

function(kit_test name)
  if(NOT KIT_BUILD_TESTS)
    return()
  endif()
  _kit_left_out(left_out ${name} ${ARGN})
  if(left_out)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  _kit_configure_target(${name})
  # One label at most: gtest_discover_tests does not carry lists through.
  set(label unit)
  if(ARG_THREADED)
    set(label threaded)
    set_property(GLOBAL APPEND PROPERTY KIT_THREADED_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${label}
    TEST_LIST kit_tests_${name}
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests passes a list property on as separate values: the
  # environment is set on the discovered tests by a file CTest reads after
  # the discovery's own.
  set(environment_file
      ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(GENERATE OUTPUT ${environment_file} CONTENT
"if(kit_tests_${name})
  set_tests_properties(\${kit_tests_${name}} PROPERTIES ENVIRONMENT
                       \"${KIT_TEST_ENVIRONMENT}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

function(kit_bench name)
  if(NOT KIT_BUILD_BENCHMARKS)
    return()
  endif()
  _kit_left_out(left_out ${name} ${ARGN})
  if(left_out)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  _kit_configure_target(${name})
endfunction()

function(kit_fuzz name)
  _kit_left_out(left_out ${name} ${ARGN})
  if(left_out)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;DICT;MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(KIT_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    _kit_configure_target(${name})
    set(flags -max_total_time=${KIT_FUZZ_SECONDS} -print_final_stats=1)
    if(ARG_DICT)
      list(APPEND flags -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT})
    endif()
    if(ARG_MAX_LEN)
      list(APPEND flags -max_len=${ARG_MAX_LEN})
    endif()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_custom_target(fuzz_${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
      COMMAND ${name} ${flags} ${work} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS}
      DEPENDS ${name}
      USES_TERMINAL)
  elseif(KIT_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCES}
                   ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cc)
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
    _kit_configure_target(${name}_replay)
    add_test(NAME ${name}_corpus_replay
             COMMAND ${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
    set_tests_properties(${name}_corpus_replay PROPERTIES LABELS fuzz
                         ENVIRONMENT "${KIT_TEST_ENVIRONMENT}")
  endif()
endfunction()

# Builds the umbrella static library <name> from the objects of every module
# registered with kit_library, and a target `threaded_tests` that builds the
# test programs labelled THREADED.
function(kit_add_umbrella_library name)
  get_property(modules GLOBAL PROPERTY KIT_MODULES)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/umbrella.cc)
  _kit_configure_target(${name})
  foreach(module IN LISTS modules)
    get_target_property(type ${module} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      # A header-only module has no objects: users get it by linking.
      target_link_libraries(${name} PUBLIC ${module})
      continue()
    endif()
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${module}>)
    # The umbrella carries each module's objects; it needs the module's own
    # dependencies, but not the module archive itself.
    get_target_property(deps ${module} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(dep AND NOT dep IN_LIST modules)
        target_link_libraries(${name} PUBLIC ${dep})
      endif()
    endforeach()
  endforeach()

  # A target that links a left-out one declared after it was not skipped.
  get_property(left_out GLOBAL PROPERTY KIT_LEFT_OUT)
  get_property(targets GLOBAL PROPERTY KIT_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(deps ${target} LINK_LIBRARIES)
    get_target_property(interface_deps ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS deps interface_deps)
      if(dep IN_LIST left_out)
        message(FATAL_ERROR "${target} links ${dep}, which this build leaves "
                            "out: declare ${target} after ${dep}")
      endif()
    endforeach()
  endforeach()
  if(left_out)
    list(JOIN left_out " " left_out_text)
    message(STATUS "Left out of this build: ${left_out_text}")
  endif()

  get_property(threaded GLOBAL PROPERTY KIT_THREADED_TESTS)
  add_custom_target(threaded_tests)
  if(threaded)
    add_dependencies(threaded_tests ${threaded})
  endif()
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# base/ first, so a new folder joins the build without edits here. Folders
# named after EXCLUDE are left to the caller.
function(kit_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE
       ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  if("base" IN_LIST children)
    list(REMOVE_ITEM children base)
    list(PREPEND children base)
  endif()
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ARG_EXCLUDE
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
