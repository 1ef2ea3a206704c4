# The recogniser and the custom trigger language model, on the real en-us model.
if(NOT TARGET pm_platform_sphinx)
  return()
endif()

parlomatic_test(speech_model_test unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TriggerModelTest.cpp
  LIBS pm_speech pm_platform_sphinx)

parlomatic_test(speech_recognizer_test integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecognizerTest.cpp
  LIBS pm_speech pm_platform_sphinx pm_matcher)

# The benchmark's own run on a small corpus is registered in bench/speech,
# which the top level adds after the tests.
