if(NOT TARGET pm_platform_sphinx)
  return()
endif()

parlomatic_test(speech_model_test unit
  SOURCES TriggerModelTest.cpp
  LIBS pm_speech pm_platform_sphinx)

parlomatic_test(speech_recognizer_test integration
  SOURCES RecognizerTest.cpp
  LIBS pm_speech pm_platform_sphinx pm_matcher)



