# The document viewer's assets, copied into the build's assets folder under
# viewer/: its own pages, scripts and style sheets, and the rendering engines
# from their npm packages (scripts/viewer_engines.sh, into third_party/, outside
# git), with the engines' licence texts. Nothing is fetched while the program runs.

set(VOMA_VIEWER_ENGINES ${PROJECT_SOURCE_DIR}/third_party/viewer-engines/node_modules)
set(VOMA_VIEWER_SLIDES ${VOMA_VIEWER_ENGINES}/@jvmr/pptx-to-html/dist/index.js)
if(NOT EXISTS ${VOMA_VIEWER_ENGINES}/jszip/dist/jszip.min.js OR NOT EXISTS ${VOMA_VIEWER_ENGINES}/docx-preview/dist/docx-preview.min.js
   OR NOT EXISTS ${VOMA_VIEWER_SLIDES})
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/viewer_engines.sh RESULT_VARIABLE viewer_engines_result)
  if(NOT viewer_engines_result EQUAL 0)
    message(FATAL_ERROR "The viewer's engines are missing; run scripts/setup.sh")
  endif()
endif()

set(VOMA_VIEWER_PAGE ${CMAKE_CURRENT_LIST_DIR}/page)
file(GLOB_RECURSE viewer_page_files CONFIGURE_DEPENDS RELATIVE ${VOMA_VIEWER_PAGE} ${VOMA_VIEWER_PAGE}/*)
foreach(file ${viewer_page_files})
  configure_file(${VOMA_VIEWER_PAGE}/${file} ${VOMA_ASSETS_DIR}/viewer/${file} COPYONLY)
endforeach()

configure_file(${VOMA_VIEWER_ENGINES}/jszip/dist/jszip.min.js ${VOMA_ASSETS_DIR}/viewer/engines/jszip.min.js COPYONLY)
configure_file(${VOMA_VIEWER_ENGINES}/docx-preview/dist/docx-preview.min.js
               ${VOMA_ASSETS_DIR}/viewer/engines/docx-preview.min.js COPYONLY)
# The slide engine is an ES module importing the zip reader; pages from files
# cannot load modules, so it becomes a plain script over the zip reader's global.
file(READ ${VOMA_VIEWER_SLIDES} slides_source)
string(REPLACE "import JSZip from \"jszip\";" "(function () {\nconst JSZip = window.JSZip;" slides_source "${slides_source}")
string(REPLACE "export { pptxToHtml };" "window.pptxToHtml = pptxToHtml;\n})();" slides_source "${slides_source}")
string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" slides_source "${slides_source}")
file(WRITE ${VOMA_ASSETS_DIR}/viewer/engines/pptx-to-html.js.new "${slides_source}")
file(COPY_FILE ${VOMA_ASSETS_DIR}/viewer/engines/pptx-to-html.js.new ${VOMA_ASSETS_DIR}/viewer/engines/pptx-to-html.js ONLY_IF_DIFFERENT)
file(REMOVE ${VOMA_ASSETS_DIR}/viewer/engines/pptx-to-html.js.new)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOMA_VIEWER_SLIDES})

configure_file(${VOMA_VIEWER_ENGINES}/jszip/LICENSE.markdown ${VOMA_ASSETS_DIR}/viewer/licences/jszip-LICENSE.txt COPYONLY)
configure_file(${VOMA_VIEWER_ENGINES}/docx-preview/LICENSE ${VOMA_ASSETS_DIR}/viewer/licences/docx-preview-LICENSE.txt COPYONLY)
configure_file(${VOMA_VIEWER_ENGINES}/@jvmr/pptx-to-html/LICENSE ${VOMA_ASSETS_DIR}/viewer/licences/pptx-to-html-LICENSE.txt COPYONLY)
