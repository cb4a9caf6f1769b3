# Mends for faults of the JUCE release we build against, applied to copies of
# JUCE's files inside the build folder (JUCE's own files are never changed or
# kept here). A copy takes the place of the original through the include path
# of the target that compiles it.

# JUCE 7.0.5's VST3 wrapper copies a channel mapping, and the std::vector it
# holds, for every input bus of every process call: one allocation and one
# release on the audio thread per block. Binding a reference, as later JUCE
# releases do, leaves the block free of them. The wrapper includes this header
# as <juce_audio_processors/format_types/juce_VST3Common.h>, so a copy placed
# first on the VST3 target's include path is the one it reads.
set(_origine "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(_dossier "${CMAKE_BINARY_DIR}/juce_corrige")
set(_copie "${_dossier}/juce_audio_processors/format_types/juce_VST3Common.h")
set(_fautif "const auto mapping = map[busIndex];")
set(_corrige "const auto& mapping = map[busIndex];")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_origine}")
file(READ "${_origine}" _texte)
string(FIND "${_texte}" "${_fautif}" _position)
if(_position EQUAL -1)
  # A JUCE that no longer copies the mapping needs no copy of ours.
  file(REMOVE "${_copie}")
  message(STATUS "JUCE's VST3 wrapper binds its channel mappings by reference: no mend needed")
else()
  string(REPLACE "${_fautif}" "${_corrige}" _texte "${_texte}")
  # Copied only when it changes, so that a new configure rebuilds nothing.
  file(WRITE "${_copie}.nouveau" "${_texte}")
  configure_file("${_copie}.nouveau" "${_copie}" COPYONLY)
  target_include_directories(Orvane_VST3 BEFORE PRIVATE "${_dossier}")
endif()
unset(_origine)
unset(_dossier)
unset(_copie)
unset(_fautif)
unset(_corrige)
unset(_texte)
unset(_position)

# On Windows, JUCE 7.0.5 holds every repaint of a window until the display's
# vertical blank, which a thread learns from IDXGIOutput::WaitForVBlank. Where
# that call fails (it is not implemented in Wine, which runs the module under
# Linux hosts), the thread only retries, and no window is ever repainted
# unless the system itself asks: an editor open there stays as first drawn.
# The copy paces that thread itself, about 60 times a second, when the call
# fails. The windowing file is included by juce_gui_basics.cpp by a relative
# path: copies of both are compiled in place of JUCE's for the plug-in
# library, the module file's other relative includes pointed at JUCE's files.
if(WIN32)
  set(_module "${JUCE_MODULES_DIR}/juce_gui_basics")
  set(_dossier "${CMAKE_BINARY_DIR}/juce_corrige/juce_gui_basics")
  set(_origine "${_module}/native/juce_win32_Windowing.cpp")
  set(_fautif "Thread::sleep (1);")
  set(_corrige "{ Thread::sleep (16); triggerAsyncUpdate(); } // no vertical blank to wait for")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_origine}" "${_module}/juce_gui_basics.cpp")
  file(READ "${_origine}" _texte)
  string(FIND "${_texte}" "${_fautif}" _position)
  string(FIND "${_texte}" "output->WaitForVBlank() == S_OK" _attente)
  if(_position EQUAL -1 OR _attente EQUAL -1 OR _attente GREATER _position)
    message(FATAL_ERROR "JUCE's Windows vertical-blank thread is no longer written as expected: "
      "check that its windows repaint where the display has no vertical blank, then change this mend")
  endif()
  string(REPLACE "${_fautif}" "${_corrige}" _texte "${_texte}")
  file(WRITE "${_dossier}/native/juce_win32_Windowing.cpp.nouveau" "${_texte}")
  configure_file("${_dossier}/native/juce_win32_Windowing.cpp.nouveau" "${_dossier}/native/juce_win32_Windowing.cpp" COPYONLY)
  file(READ "${_module}/juce_gui_basics.cpp" _texte)
  string(REPLACE "#include \"" "#include \"${_module}/" _texte "${_texte}")
  string(REPLACE "#include \"${_origine}\"" "#include \"${_dossier}/native/juce_win32_Windowing.cpp\"" _texte "${_texte}")
  file(WRITE "${_dossier}/juce_gui_basics.cpp.nouveau" "${_texte}")
  configure_file("${_dossier}/juce_gui_basics.cpp.nouveau" "${_dossier}/juce_gui_basics.cpp" COPYONLY)
  set_source_files_properties("${_module}/juce_gui_basics.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
  # Built like JUCE's own sources (cmake/Avertissements.cmake).
  set_source_files_properties("${_dossier}/juce_gui_basics.cpp" PROPERTIES COMPILE_OPTIONS -w)
  target_sources(Orvane PRIVATE "${_dossier}/juce_gui_basics.cpp")
  unset(_module)
  unset(_dossier)
  unset(_origine)
  unset(_fautif)
  unset(_corrige)
  unset(_texte)
  unset(_position)
  unset(_attente)
endif()

# The same wrapper keeps one thread_local flag, set while it hands a host's
# parameter change to the processor. In a module loaded at run time, glibc
# makes such a variable on its first use in each thread, with malloc: the
# first automation an audio thread delivers would allocate there. The
# initial-exec model places it in the static TLS reserved at load time.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(Orvane_VST3 PRIVATE -ftls-model=initial-exec)
endif()

# MinGW's GCC has no native thread_local: it emulates it, and each thread's
# copy of that flag is made with malloc on the thread's first use, so again
# the first automation an audio thread delivers would allocate. The
# wrapper's copy keeps the flag in the module's native TLS block instead (its
# .tls section, which the system's loader gives every thread when it starts or
# when the module loads), found as MSVC's code finds it. The wrapper is one
# translation unit that includes juce_VST3_Wrapper.cpp by a relative path:
# copies of both are compiled in place of JUCE's, the wrapper's own relative
# includes pointed at JUCE's files.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
  set(_dossier "${CMAKE_BINARY_DIR}/juce_corrige/juce_audio_plugin_client")
  set(_fautif "static thread_local bool inParameterChangedCallback = false;")
  # .tls$ORVANE sorts before the .tls$ZZZ that ends the TLS template.
  set(_corrige [==[
extern "C" const IMAGE_TLS_DIRECTORY _tls_used;
static bool inParameterChangedCallbackModele __attribute__ ((section (".tls$ORVANE"), used)) = false;
static bool& inParameterChangedCallbackDuFil() noexcept
{
    const auto debut = (const char*) _tls_used.StartAddressOfRawData;
    const auto decalage = (const char*) &inParameterChangedCallbackModele - debut;
    if (decalage < 0 || decalage >= (const char*) _tls_used.EndAddressOfRawData - debut)
        std::abort();
    const auto index = *(const ULONG*) _tls_used.AddressOfIndex;
    auto** const blocs = (char**) __readgsqword (0x58); // the TEB's ThreadLocalStoragePointer
    return *(bool*) (blocs[index] + decalage);
}
#define inParameterChangedCallback inParameterChangedCallbackDuFil()
]==])
  set(_origine "${_client}/VST3/juce_VST3_Wrapper.cpp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_origine}")
  file(READ "${_origine}" _texte)
  string(FIND "${_texte}" "${_fautif}" _position)
  if(_position EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 wrapper no longer declares its thread flag as expected: "
      "check that it does not allocate on the audio thread, then change this mend")
  endif()
  string(REPLACE "${_fautif}" "${_corrige}" _texte "${_texte}")
  string(REPLACE "#include \"../utility/" "#include \"${_client}/utility/" _texte "${_texte}")
  file(WRITE "${_dossier}/VST3/juce_VST3_Wrapper.cpp.nouveau" "${_texte}")
  configure_file("${_dossier}/VST3/juce_VST3_Wrapper.cpp.nouveau" "${_dossier}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
  configure_file("${_client}/juce_audio_plugin_client_VST3.cpp" "${_dossier}/juce_audio_plugin_client_VST3.cpp" COPYONLY)
  set_source_files_properties("${_client}/juce_audio_plugin_client_VST3.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
  # Built like JUCE's own sources (cmake/Avertissements.cmake).
  set_source_files_properties("${_dossier}/juce_audio_plugin_client_VST3.cpp" PROPERTIES COMPILE_OPTIONS -w)
  target_sources(Orvane_VST3 PRIVATE "${_dossier}/juce_audio_plugin_client_VST3.cpp")
  unset(_client)
  unset(_dossier)
  unset(_fautif)
  unset(_corrige)
  unset(_origine)
  unset(_texte)
  unset(_position)
endif()
