# Build time. A cold build with its tests must fit a two-core CI machine, and most
# of a file's compile time goes to the same headers and the same template code
# (the JSON type, simdjson, Qt, QCoro, gtest). A unity build compiles a target's
# sources in batches, so that a batch pays for them once instead of every file.
option(VOMA_UNITY_BUILD "Compile the sources of the large targets in batches" ON)
set(VOMA_UNITY_BATCH_SIZE 8 CACHE STRING "Source files compiled together in one unity batch")
# qmlcachegen turns the bindings and functions of every QML file into C++ as well as
# bytecode. That C++ is a third of a cold test build (about 8 s of compiling per
# file); without it the same QML runs from its bytecode. Off in CI's test build.
option(VOMA_QML_AOT "Compile QML bindings and functions to C++ ahead of time" ON)
set(VOMA_QML_UNITY_BATCH_SIZE 25 CACHE STRING "Compiled QML files compiled together in one unity batch")

# The names a source file defines at the start of a line: its free functions,
# types, aliases and constants, in an anonymous namespace or not. Two files of one
# batch that define the same name would clash (a redefinition, or an ambiguous
# call), so such files go to different batches. Members and qualified
# definitions (Foo::bar) are indented or qualified, and never clash.
function(_voma_defined_names file out)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(namespace|using namespace|template|extern)")
      continue()
    endif()
    # Template arguments go first, or "std::function<void(int)> make(" would name "void".
    foreach(depth RANGE 2)
      string(REGEX REPLACE "<[^<>]*>" "" line "${line}")
    endforeach()
    if(line MATCHES "^(struct|class|enum class|enum|union) ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[^(=;{]*[^A-Za-z0-9_:]([A-Za-z_][A-Za-z0-9_]*) *[(={[]")
      if(NOT CMAKE_MATCH_1 STREQUAL "operator")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# voma_unity_build(target) compiles the target's own .cpp files in batches of
# VOMA_UNITY_BATCH_SIZE. Each file joins the first batch with room that defines
# none of its names (see above), so files that repeat a helper's name simply land
# in different batches; generated sources (moc, QML) are compiled on their own.
# Call it after the target has all its sources.
function(voma_unity_build target)
  if(NOT VOMA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batches 0)
  set(open)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    get_source_file_property(generated ${path} GENERATED)
    get_source_file_property(alone ${path} SKIP_UNITY_BUILD_INCLUSION)
    if(generated OR alone OR NOT EXISTS ${path})
      continue()
    endif()
    _voma_defined_names(${path} names)
    set(chosen "")
    foreach(batch IN LISTS open)
      set(clash FALSE)
      foreach(name IN LISTS names)
        if(name IN_LIST batch_${batch}_names)
          set(clash TRUE)
          break()
        endif()
      endforeach()
      if(NOT clash)
        set(chosen ${batch})
        break()
      endif()
    endforeach()
    if(chosen STREQUAL "")
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
      list(APPEND open ${chosen})
      set(batch_${chosen}_size 0)
      set(batch_${chosen}_names)
    endif()
    list(APPEND batch_${chosen}_names ${names})
    math(EXPR batch_${chosen}_size "${batch_${chosen}_size} + 1")
    if(batch_${chosen}_size GREATER_EQUAL VOMA_UNITY_BATCH_SIZE)
      list(REMOVE_ITEM open ${chosen})
    endif()
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${target}_${chosen})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A source included into a batch counts as a header to GCC, which then warns
  # about every coroutine frame that holds a type of the file's anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD_CODE_BEFORE_INCLUDE "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
  endif()
endfunction()

# voma_unity_build_qml(target) compiles the C++ that qmlcachegen made of the
# target's QML files in batches of VOMA_QML_UNITY_BATCH_SIZE: each such file pays
# about 3.5 s for the private QML headers it includes, a batch pays it once.
# Everything a file defines lives in a namespace named after its QML file, so
# any files can share a batch. Call it after qt_add_qml_module.
function(voma_unity_build_qml target)
  if(NOT VOMA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(index 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "/\\.rcc/qmlcache/.+_qml\\.cpp$")
      math(EXPR batch "${index} / ${VOMA_QML_UNITY_BATCH_SIZE}")
      set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_qml_${batch})
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
endfunction()
