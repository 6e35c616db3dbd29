# GoogleTest built for the target from the distribution's source package.
set(OV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${OV_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${OV_GTEST_SOURCE}: run scripts/install-deps.sh")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${OV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Only test programs link it: no debug information (see ov_without_debug_info).
foreach(lib gtest gtest_main gmock gmock_main)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -g0)
  endif()
endforeach()

# ovgtest.dll: googletest's own object, linked once per tree into a DLL beside the
# programs, instead of into each of the hundreds of test programs (a third of a test
# program's link went on it). Its objects are those of the static library, compiled as
# before, and every symbol is exported; the test programs' objects keep the very compile
# flags they had (no dllimport: the linker's auto-import reaches googletest's data), so
# they stay hits in the compiler cache. ovgtest carries googletest's usage requirements;
# ovgtest_main adds googletest's main() from its own archive, which must come ahead of
# the DLL on the link line and never pull in the static googletest behind it.
add_library(ovgtest SHARED $<TARGET_OBJECTS:gtest>)
set_target_properties(ovgtest PROPERTIES PREFIX "" IMPORT_PREFIX "")
target_link_options(ovgtest PRIVATE -Wl,--export-all-symbols)
foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                 INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS
                 INTERFACE_COMPILE_FEATURES INTERFACE_LINK_LIBRARIES)
  get_target_property(value gtest ${property})
  if(value)
    set_property(TARGET ovgtest PROPERTY ${property} "${value}")
  endif()
endforeach()
add_dependencies(ovgtest gtest_main)
add_library(ovgtest_main INTERFACE)
target_link_libraries(ovgtest_main INTERFACE $<TARGET_FILE:gtest_main> ovgtest)
