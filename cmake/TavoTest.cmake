# tavo_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
# One Qt Test executable per behaviour, run headless: every test gets the
# offscreen platform and a private runtime folder, so no display is needed.
set(TAVO_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${TAVO_TEST_RUNTIME_DIR})
file(CHMOD ${TAVO_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(tavo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name})
  # TAVO_TEST_ENVIRONMENT: what a checked build adds (sanitizer options).
  set(env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${TAVO_TEST_RUNTIME_DIR} "QT_LOGGING_RULES=qt.multimedia*=false"
    ${TAVO_TEST_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
