# Warnings. JUCE's module sources, compiled inside our targets, are built with
# no warning at all: they are JUCE's, and theirs would drown ours. Every
# target of ours treats a warning in its own code as an error (a build that
# must go on despite one: cmake --compile-no-warning-as-error). Included at
# the end of the top-level CMakeLists.txt, once every folder and target is
# known.
file(GLOB _sources_juce "${JUCE_MODULES_DIR}/*/*.cpp")

function(_orvane_avertissements dossier)
  set_property(SOURCE ${_sources_juce} DIRECTORY "${dossier}" APPEND PROPERTY COMPILE_OPTIONS -w)
  get_property(cibles DIRECTORY "${dossier}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(cible IN LISTS cibles)
    get_target_property(genre ${cible} TYPE)
    if(genre MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set_target_properties(${cible} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
    endif()
  endforeach()
  get_property(sous_dossiers DIRECTORY "${dossier}" PROPERTY SUBDIRECTORIES)
  foreach(sous_dossier IN LISTS sous_dossiers)
    _orvane_avertissements("${sous_dossier}")
  endforeach()
endfunction()

_orvane_avertissements("${PROJECT_SOURCE_DIR}")
unset(_sources_juce)
