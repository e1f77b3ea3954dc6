# The libc++ build (KIT_LIBCXX): the kit on the phone target's standard
# library. clang compiles and links every C++ target with -stdlib=libc++, and
# GoogleTest and GoogleMock are built here from Debian's sources, since
# Debian's prebuilt ones are for libstdc++.
#
# A module joins this build by itself. The lists below leave out what needs a
# C++ library that Debian builds for libstdc++ only; a kit target that links a
# left-out target is left out with it (its tests, fuzzers and dependents).
# A new module that needs such a library goes into one of the two lists.

# Folders left out whole: every target in them needs one of those libraries.
set(KIT_LIBCXX_LEFT_OUT_FOLDERS
  logging    # protobuf lite: the usage-log messages and the server logger
  examples)  # cpp-httplib and gflags: the example host's endpoint and flags

# Targets left out of folders that build.
set(KIT_LIBCXX_LEFT_OUT_TARGETS
  command_line             # gflags
  collada_io               # TinyXML, built with STL strings
  mesh_independent_scene   # assimp
  nacre_net_testing)       # cpp-httplib

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KIT_LIBCXX needs clang: configure with "
                      "-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++>)
add_link_options($<$<LINK_LANGUAGE:CXX>:-stdlib=libc++>)
# clang's lock analysis over the annotated locks (platform/nacre/base/
# thread_annotations.h); the kit's -Werror makes its findings errors.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wthread-safety>)
# libc++'s own checks of indices and preconditions abort on a fault (level 0
# of its debug mode: assertions only, the same ABI).
add_compile_definitions(_LIBCPP_DEBUG=0)

# Debian's Google Benchmark is built for libstdc++ too.
if(KIT_BUILD_BENCHMARKS)
  message(STATUS "KIT_LIBCXX: benchmarks off")
  set(KIT_BUILD_BENCHMARKS OFF)
endif()

set_property(GLOBAL PROPERTY KIT_LEFT_OUT ${KIT_LIBCXX_LEFT_OUT_TARGETS})

if(KIT_BUILD_TESTS)
  set(KIT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources to build against libc++ (Debian's googletest)")
  set(INSTALL_GTEST OFF)
  # Defines GTest::gtest, GTest::gmock and their _main targets.
  add_subdirectory(${KIT_GOOGLETEST_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
