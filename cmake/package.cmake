# Installs the kit for hosts that build against it elsewhere:
#
#   cmake --install <build dir> --prefix <prefix>
#
# puts under <prefix> the umbrella library lib/libcorvala.a, every module's
# static library and every stand-in library they link, the public headers
# under include/ (included as "runtime/task_loop.h", as in this tree, the
# generated ones too) and the CMake package CorvalaKit:
#
#   find_package(CorvalaKit CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Corvala::corvala)  # or Corvala::<module>
#
# The imported targets carry their include directory, the C++17 their
# headers need, their links to each other and to the Debian packages they
# need, which the package finds again. The package's version is the
# project's (CorvalaKitConfigVersion.cmake).

include(GNUInstallDirs)

# How the package finds each outside library a target links, by imported
# target name (or namespace). pkg-config modules (PkgConfig::<prefix>) need no
# entry: their pkg_check_modules call is repeated as it was made here.
set(_kit_package_finds
    "Threads::=Threads"
    "gflags=gflags"
    "protobuf::=Protobuf"
    "Eigen3::=Eigen3 3.3 NO_MODULE"
    "CURL::=CURL"
    "OpenSSL::=OpenSSL")

# Sets <out> to the find call that makes the imported target <dep>.
function(_kit_package_find dep out)
  if(dep MATCHES "^PkgConfig::(.+)$")
    set(prefix ${CMAKE_MATCH_1})
    set(modules ${__pkg_config_arguments_${prefix}})
    list(REMOVE_ITEM modules REQUIRED QUIET GLOBAL IMPORTED_TARGET)
    list(JOIN modules " " modules)
    set(${out} "pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${modules})
if(NOT ${prefix}_FOUND)
  set(CorvalaKit_FOUND FALSE)
  set(CorvalaKit_NOT_FOUND_MESSAGE \"pkg-config found no ${modules}\")
  return()
endif()" PARENT_SCOPE)
    return()
  endif()
  foreach(entry IN LISTS _kit_package_finds)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 package)
    if(dep STREQUAL name OR (name MATCHES "::$" AND dep MATCHES "^${name}"))
      set(${out} "find_dependency(${package})" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "The CorvalaKit package does not know how to find "
                      "${dep}: add it to _kit_package_finds in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()

# Installs the umbrella library <umbrella>, every module and every library of
# this project that they link, their headers, and the CorvalaKit package.
function(kit_install_package umbrella)
  get_property(queue GLOBAL PROPERTY KIT_MODULES)
  list(PREPEND queue ${umbrella})
  set(targets)
  set(finds)
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST targets)
      continue()
    endif()
    list(APPEND targets ${target})
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      # Outside libraries are imported targets, named with "::" (visible only
      # in the folder that found them, for pkg-config ones) or not; plain
      # library names need no finding.
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
      elseif(link MATCHES "::")
        set(imported TRUE)
      else()
        continue()
      endif()
      if(imported)
        _kit_package_find(${link} find)
        if(NOT find IN_LIST finds)
          list(APPEND finds "${find}")
        endif()
      else()
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()

  if(finds MATCHES "pkg_check_modules")
    list(PREPEND finds "find_dependency(PkgConfig)")
  endif()

  foreach(target IN LISTS targets)
    # Code built against the installed headers computes as the kit does.
    target_compile_options(${target} INTERFACE
                           $<INSTALL_INTERFACE:-ffp-contract=off>)
    # The target's own headers, from its source folder and the generated ones
    # from its build folder; test helpers stay behind.
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_dir})
    file(GLOB headers ${source_dir}/*.h ${binary_dir}/*.h)
    list(FILTER headers EXCLUDE REGEX "(_test|_testing|test_[^/]*)\\.h$")
    install(FILES ${headers}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
  endforeach()
  install(TARGETS ${targets} EXPORT CorvalaKitTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/CorvalaKit)
  install(EXPORT CorvalaKitTargets NAMESPACE Corvala::
          DESTINATION ${package_dir})
  list(JOIN finds "\n" KIT_PACKAGE_FINDS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/CorvalaKitConfig.cmake.in
                 ${PROJECT_BINARY_DIR}/CorvalaKitConfig.cmake @ONLY)
  # find_package(CorvalaKit 1.0) takes any 1.x release.
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/CorvalaKitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/CorvalaKitConfig.cmake
                ${PROJECT_BINARY_DIR}/CorvalaKitConfigVersion.cmake
          DESTINATION ${package_dir})
endfunction()
