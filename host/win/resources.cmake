# The program's Windows resources (icon, version, manifest) for a target, with
# the version written as the program reports it ("0.1.0+1") and as the four
# numbers Explorer compares.
function(voma_add_windows_resources target version build_number)
  set(VOMA_VERSION_TEXT "${version}+${build_number}")
  string(REPLACE "." "," numbers "${version}")
  if(NOT build_number MATCHES "^[0-9]+$")
    set(build_number 0)
  endif()
  set(VOMA_VERSION_NUMBERS "${numbers},${build_number}")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/voma_version.h.in ${generated}/voma_version.h @ONLY)
  set(rc ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/voma.rc)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler looks for the icon, the manifest and the version
  # header along the include path.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES "${CMAKE_CURRENT_FUNCTION_LIST_DIR};${generated}"
    OBJECT_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/voma.ico;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/voma.manifest;${generated}/voma_version.h")
endfunction()
