# The 64-bit Windows build (MinGW-w64, cmake/mingw-w64.cmake): what differs
# from the Linux one before the targets are made.

# The libraries Debian's JUCE includes from the system, built for MinGW by
# tools/bibliotheques_windows.sh into this prefix.
set(ORVANE_PREFIXE_MINGW "${CMAKE_BINARY_DIR}/mingw" CACHE PATH
  "libjpeg-turbo and libpng built for MinGW")
if(NOT EXISTS "${ORVANE_PREFIXE_MINGW}/lib/libpng16.a")
  execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/tools/bibliotheques_windows.sh" "${ORVANE_PREFIXE_MINGW}"
    RESULT_VARIABLE resultat)
  if(NOT resultat EQUAL 0)
    message(FATAL_ERROR "libjpeg-turbo and libpng for MinGW could not be built")
  endif()
endif()
find_library(ORVANE_ZLIB_MINGW NAMES libz.a z REQUIRED)

# Every program and the module carry their own C++ and thread runtime: a
# Windows machine has none of MinGW's DLLs.
string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -static")

# GoogleTest built for MinGW from the sources Debian ships (it names its
# targets GTest::gtest, GTest::gtest_main and GTest::gmock itself).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# The tests run under Wine, in a prefix of this build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${PROJECT_SOURCE_DIR}/tools/wine.sh" "${CMAKE_BINARY_DIR}/wine")

# What JUCE's graphics and core code link here (on Linux Debian's JUCE finds
# them through pkg-config): for the plug-in library and the test host.
add_library(orvane_bibliotheques_windows INTERFACE)
target_include_directories(orvane_bibliotheques_windows INTERFACE "${ORVANE_PREFIXE_MINGW}/include")
target_link_libraries(orvane_bibliotheques_windows INTERFACE
  "${ORVANE_PREFIXE_MINGW}/lib/libjpeg.a"
  "${ORVANE_PREFIXE_MINGW}/lib/libpng16.a"
  "${ORVANE_ZLIB_MINGW}")

# The test scripts start the Windows test host through this one.
set(ORVANE_HOTE_LANCE "${CMAKE_BINARY_DIR}/orvane_hote_wine.sh")
file(GENERATE OUTPUT "${ORVANE_HOTE_LANCE}" CONTENT "#!/usr/bin/env bash
# The Windows test host, under Wine.
exec bash \"${PROJECT_SOURCE_DIR}/tools/wine.sh\" \"${CMAKE_BINARY_DIR}/wine\" \"$<TARGET_FILE:orvane_hote>\" \"$@\"
"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
