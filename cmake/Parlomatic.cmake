# parlomatic_test(NAME LABEL [MAIN core|widgets] SOURCES... LIBS ...)
# One executable per test file group, registered through gtest_discover_tests
# with a CTest label (unit, integration or ui). pm_<label>_tests builds every
# test executable of that label (scripts/test builds pm_unit_tests for the
# sanitizer run). MAIN: the shared main with a QCoreApplication (core) or an
# offscreen QApplication (widgets), tests/support/*TestMain.cpp; without it,
# GoogleTest's own.
function(parlomatic_test name label)
  cmake_parse_arguments(T "" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(T_MAIN STREQUAL "core")
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/CoreTestMain.cpp)
  elseif(T_MAIN STREQUAL "widgets")
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/WidgetsTestMain.cpp)
  elseif(T_MAIN STREQUAL "x11")
    find_package(X11 REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/X11TestMain.cpp)
    # Alone, since the test's files may bring their own helpers of the same names.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/X11TestMain.cpp
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    list(APPEND T_LIBS pm_platform X11::X11 Qt6::Widgets)
  elseif(T_MAIN)
    message(FATAL_ERROR "parlomatic_test(${name}): MAIN is core, widgets or x11, not ${T_MAIN}")
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_MAIN STREQUAL "widgets")
    target_compile_definitions(${name} PRIVATE PM_APP_ICON_SVG="${PROJECT_SOURCE_DIR}/share/icons/${PARLOMATIC_APP_ID}.svg")
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} pm_options GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
  set_property(GLOBAL APPEND PROPERTY PARLOMATIC_TEST_LABELS ${label})
  set_property(GLOBAL APPEND PROPERTY PARLOMATIC_TESTS_${label} ${name})
endfunction()

# ---- Precompiled headers -----------------------------------------------------
# Most of a compile here is reading Qt, the standard library and GoogleTest.
# Those headers are compiled once per build folder, in one small target per
# kind of user (Qt Core, Qt Widgets, each with or without GoogleTest), and
# every library, program and test reuses the one that matches what it links.
# Applied once every target exists, so a new target needs nothing for it.
# A target whose flags do not match its header's still builds, only slower:
# GCC then warns "not used because ..." (-Winvalid-pch).
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which also shows a
# file that leans on them for an #include it lacks (scripts/lint does that too).

# libpulse's and PocketSphinx's flags define _REENTRANT, which the system
# headers look at; defined everywhere, every target reads those headers alike
# and can share their compiled form.
add_compile_definitions(_REENTRANT)
set(PARLOMATIC_PCH_CORE
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <functional> <map> <memory> <mutex>
  <optional> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonDocument>
  <QJsonObject> <QList> <QObject> <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant>)
set(PARLOMATIC_PCH_WIDGETS
  <QApplication> <QColor> <QFont> <QGuiApplication> <QImage> <QPainter> <QPainterPath> <QWidget>)
set(PARLOMATIC_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# The targets whose usage requirements reach TARGET's compiles: what it links,
# and what those pass on (link-only dependencies pass nothing on).
function(_parlomatic_compile_deps target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  while(queue)
    list(POP_FRONT queue dep)
    # Generator expressions and the directory markers CMake puts around links
    # made from another folder.
    if(dep MATCHES "^(\\$<|::@)")
      continue()
    endif()
    string(REGEX REPLACE "^Qt::" "Qt6::" dep "${dep}")
    if(TARGET ${dep})
      get_target_property(real ${dep} ALIASED_TARGET)
      if(real)
        set(dep ${real})
      endif()
    endif()
    if(dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    # Imported targets found in a subfolder are not visible here; their name
    # is enough.
    if(TARGET ${dep})
      get_target_property(next ${dep} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Every target defined in `dir` and the folders below it.
function(_parlomatic_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _parlomatic_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_parlomatic_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  get_property(root_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  _parlomatic_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # A header compiled with other flags cannot be reused (the fuzz targets).
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    if(NOT "${options}" STREQUAL "${root_options}")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()

    _parlomatic_compile_deps(${target} deps)
    if("Qt6::Widgets" IN_LIST deps)
      set(kind widgets)
      set(libs Qt6::Widgets)
    elseif("Qt6::Core" IN_LIST deps)
      set(kind core)
      set(libs Qt6::Core)
    else()
      continue()
    endif()
    if("GTest::gtest" IN_LIST deps)
      string(APPEND kind _test)
      list(APPEND libs GTest::gtest GTest::gmock)
    endif()
    # Project-wide options targets (warnings, Qt defines) change what the
    # headers mean, so a header is shared only among targets that link the
    # same ones.
    foreach(dep ${deps})
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_type ${dep} TYPE)
      get_target_property(imported ${dep} IMPORTED)
      if(dep_type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
        list(APPEND libs ${dep})
      endif()
    endforeach()
    list(JOIN libs "," key)
    string(MAKE_C_IDENTIFIER "${key}" key)
    if(NOT DEFINED _pm_owner_${key})
      set(owner pm_pch_${kind})
      set(n 2)
      while(TARGET ${owner})
        set(owner pm_pch_${kind}_${n})
        math(EXPR n "${n} + 1")
      endwhile()
      set(_pm_owner_${key} ${owner})
      set(stub ${PROJECT_BINARY_DIR}/pm_pch_stub.cpp)
      if(NOT EXISTS ${stub})
        file(WRITE ${stub} "// The shared precompiled headers are built with this file.\n")
      endif()
      if(kind MATCHES "^widgets" AND NOT TARGET Qt6::Widgets)
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
      endif()
      add_library(${owner} OBJECT ${stub})
      set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
      target_link_libraries(${owner} PRIVATE ${libs})
      set(headers ${PARLOMATIC_PCH_CORE})
      if(kind MATCHES "^widgets")
        list(APPEND headers ${PARLOMATIC_PCH_WIDGETS})
      endif()
      if(kind MATCHES "_test$")
        list(APPEND headers ${PARLOMATIC_PCH_TEST})
      endif()
      target_precompile_headers(${owner} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${_pm_owner_${key}})
  endforeach()
endfunction()

function(_parlomatic_label_targets)
  get_property(labels GLOBAL PROPERTY PARLOMATIC_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(tests GLOBAL PROPERTY PARLOMATIC_TESTS_${label})
    add_custom_target(pm_${label}_tests)
    add_dependencies(pm_${label}_tests ${tests})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _parlomatic_precompile_headers)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _parlomatic_label_targets)
