set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "The web build's tests need GoogleTest's sources in /usr/src/googletest "
    "(apt-get install googletest; tools/install-deps web installs all the web build needs), "
    "or configure with -DVARNHOLM_BUILD_TESTS=OFF")
endif()
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Node 18 and later have a fetch of their own, which the generated loader of emscripten 3.1.6
# takes for a browser's.
set(node_runner ${CMAKE_CROSSCOMPILING_EMULATOR} --no-experimental-fetch)
# The stack option's name changed in emscripten 3.1.25; later versions also made the default
# stack 64 KiB, too small for some tests' tables.
if(EMSCRIPTEN_VERSION VERSION_LESS 3.1.25)
  set(stack_option -sTOTAL_STACK=4194304)
else()
  set(stack_option -sSTACK_SIZE=4194304)
endif()

add_subdirectory(support)

function(varnholm_node_test target)
  target_link_libraries(${target} PRIVATE test_support gtest_main varnholm_warnings)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 ${stack_option})
  set_target_properties(${target} PROPERTIES SUFFIX .js CROSSCOMPILING_EMULATOR "${node_runner}")
  gtest_discover_tests(${target} TEST_PREFIX "wasm." DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)
# The canvas's pixel rules and the BMP loader on pictures built in memory; the tests that need
# libpng, system limits or the BMP suite's files stay with the native build.
add_executable(graphics_wasm_tests
  CanvasTests.cpp
  BmpDecodeTests.cpp
  BmpErrorTests.cpp
  CanvasShortcutTests.cpp
  RowKernelTests.cpp
)
varnholm_node_test(graphics_wasm_tests)

add_executable(animation_wasm_tests
  ExtendedTests.cpp
  PictureFolderTests.cpp
  PlayRunTests.cpp
  RecordingSurfaceTests.cpp
  SceneTests.cpp
)
target_link_libraries(animation_wasm_tests PRIVATE varnholm_animation)
varnholm_node_test(animation_wasm_tests)

# The page's own code that runs without a browser: the pictures it holds.
add_executable(page_wasm_tests web/HeldPicturesTests.cpp ${PROJECT_SOURCE_DIR}/web/HeldPictures.cpp)
target_include_directories(page_wasm_tests PRIVATE ${PROJECT_SOURCE_DIR}/web)
target_link_libraries(page_wasm_tests PRIVATE varnholm_animation)
varnholm_node_test(page_wasm_tests)

# The page in a headless browser, its frames compared with the default build's renderer. Each
# group of tests is a test of its own, with a browser of its own.
find_program(VARNHOLM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VARNHOLM_PYTHON NAMES python3)
set(VARNHOLM_RENDER ${PROJECT_SOURCE_DIR}/build/tools/varnholm-render CACHE FILEPATH
  "The renderer whose frames the page must show: the default preset's")
foreach(group IdleAndKeyboard Frames StatueMissing ModelViewMissing UnseenPicturesOnTheServer OwnPictures Offline
    Screens OpenedAsAFile StartFailures Accessibility)
  add_test(NAME page.${group}
    COMMAND ${VARNHOLM_PYTHON} ${PROJECT_SOURCE_DIR}/tests/web/page_tests.py ${VARNHOLM_SITE_DIR} ${group})
  set_tests_properties(page.${group} PROPERTIES
    ENVIRONMENT "VARNHOLM_RENDER=${VARNHOLM_RENDER}"
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endforeach()
# The same layout and frames in Firefox ESR (WebDriver BiDi) and WebKitGTK (WebKitWebDriver,
# its MiniBrowser under an Xvfb of its own).
foreach(engine firefox webkit)
  foreach(group PlayAndEnter StatueMissing)
    add_test(NAME page.${engine}.${group}
      COMMAND ${VARNHOLM_PYTHON} ${PROJECT_SOURCE_DIR}/tests/web/engine_tests.py ${VARNHOLM_SITE_DIR} ${engine} ${group})
    set_tests_properties(page.${engine}.${group} PROPERTIES
      ENVIRONMENT "VARNHOLM_RENDER=${VARNHOLM_RENDER}"
      SKIP_RETURN_CODE 77
      TIMEOUT 600)
  endforeach()
endforeach()
