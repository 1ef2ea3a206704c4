# The speech engine: state machine, tap and bypass on a manual clock.
parlomatic_test(speech_engine_test unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EngineLifecycleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineRotationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineAudioTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioTapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BluetoothInputBypassTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnalyzerEngineTest.cpp
  LIBS pm_speech)
