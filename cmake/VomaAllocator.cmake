# On Linux every program of the project (the application, its tests and its
# benchmarks) takes its memory from jemalloc rather than glibc's malloc, whose
# per-thread heaps grow a page at a time with a system call for each page.
# Sanitizer builds keep the sanitizer's own malloc; without jemalloc the
# programs keep glibc's.
add_library(voma_allocator INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VOMA_SANITIZE)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VOMA_JEMALLOC QUIET IMPORTED_TARGET jemalloc)
  endif()
  if(NOT VOMA_JEMALLOC_FOUND)
    message(STATUS "jemalloc not found (scripts/setup.sh installs it): the programs use glibc's malloc")
  endif()
endif()
if(VOMA_JEMALLOC_FOUND)
  # The options must be defined in each linked program, not in a static library
  # from which the linker would never take them.
  add_library(voma_allocator_options OBJECT ${PROJECT_SOURCE_DIR}/app/memory/allocator_options.cpp)
  # Nothing calls into jemalloc by name: keep it linked where the linker drops
  # libraries that seem unused.
  target_link_libraries(voma_allocator INTERFACE $<TARGET_OBJECTS:voma_allocator_options>
    -Wl,--push-state,--no-as-needed PkgConfig::VOMA_JEMALLOC -Wl,--pop-state)
endif()
