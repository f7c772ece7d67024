# The application library: all screens and the start-up of the application code.
# The host program loads it as "app.so".

qt_add_library(voma_app SHARED
  app_main.cpp app_main.h
  startup.cpp startup.h
  startup_options.cpp startup_options.h
  startup_probe.cpp startup_probe.h
)
set_target_properties(voma_app PROPERTIES AUTOMOC ON OUTPUT_NAME app PREFIX "")
target_include_directories(voma_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(voma_app PUBLIC voma_state Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick QCoro6::Core)
voma_warnings(voma_app GENERATED_CODE)

qt_add_qml_module(voma_app
  URI Voma
  VERSION 1.0
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Voma
  NO_PLUGIN
  QML_FILES
    features/shell/VomaApp.qml
    features/shell/StartupErrorScreen.qml
)

if(VOMA_BUILD_TESTS)
  file(GLOB VOMA_APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  voma_add_tests(voma_app_tests app SOURCES ${VOMA_APP_TEST_SOURCES} LIBS voma_app)
  set_target_properties(voma_app_tests PROPERTIES AUTOMOC ON)
endif()

# Screenshots of every screen in every language and theme (scripts/shots.sh).
qt_add_executable(voma_shots tools/screenshots_main.cpp)
target_link_libraries(voma_shots PRIVATE voma_app Qt6::Quick)
voma_warnings(voma_shots)
