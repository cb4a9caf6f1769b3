# The editor's texts in the fonts JUCE picks, one run per font set pinned by
# JUCE_FONT_PATH: DejaVu alone, and Liberation before it (JUCE's first choice
# of sans-serif when installed, lacking some characters) when it is there.
# Offscreen drawing only: no display.
set(ORVANE_POLICES_DEJAVU /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu fonts")
set(ORVANE_POLICES_LIBERATION /usr/share/fonts/truetype/liberation CACHE PATH "Folder of the Liberation fonts")

add_executable(tests_polices test_polices.cpp Essai.cpp)
target_link_libraries(tests_polices PRIVATE orvane_test_main)
target_compile_definitions(tests_polices PRIVATE
  ORVANE_DOSSIER_IMAGES="${CMAKE_CURRENT_BINARY_DIR}/images_polices")
set_target_properties(tests_polices PROPERTIES CROSSCOMPILING_EMULATOR "")

add_test(NAME PolicesDejaVu COMMAND tests_polices)
set_tests_properties(PolicesDejaVu PROPERTIES
  ENVIRONMENT "DISPLAY=:-1;JUCE_FONT_PATH=${ORVANE_POLICES_DEJAVU};ORVANE_POLICE_ATTENDUE=DejaVu Sans")
if(EXISTS ${ORVANE_POLICES_LIBERATION})
  add_test(NAME PolicesLiberation COMMAND tests_polices)
  set_tests_properties(PolicesLiberation PROPERTIES
    ENVIRONMENT "DISPLAY=:-1;JUCE_FONT_PATH=${ORVANE_POLICES_LIBERATION},${ORVANE_POLICES_DEJAVU};ORVANE_POLICE_ATTENDUE=Liberation Sans")
endif()
