# The host side on a real sound server (scripts/ci-services): capture,
# reconfiguration, input routing with the bypass, volume and mute.
if(TARGET pm_platform_pulse)
  parlomatic_test(speech_pulse_test integration
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/PulseCaptureTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PulseRouteTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PulseControlTest.cpp
    LIBS pm_speech pm_platform_pulse Qt6::Test)
endif()
if(TARGET pm_platform_pulse)
  # Needs no server: it points libpulse at one that does not exist.
  parlomatic_test(speech_pulse_noserver_test unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseNoServerTest.cpp
    LIBS pm_speech pm_platform_pulse)
endif()
if(TARGET pm_platform_pulse AND TARGET pm_platform_sphinx)
  parlomatic_test(speech_end_to_end_test integration
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpeechEndToEndTest.cpp
    LIBS pm_speech pm_platform_pulse pm_platform_sphinx Qt6::Test)
  # Stops and starts the private sound server for the outage test.
  target_compile_definitions(speech_end_to_end_test PRIVATE PM_CI_SERVICES="${PROJECT_SOURCE_DIR}/scripts/ci-services")
endif()
