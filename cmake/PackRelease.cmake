# The release of this build as the maker publishes it: a sealed copy of the
# bundle, packed into a zip, and the entry for the update list beside it.
# Run with -P and TOOL (fenn-release), BUNDLE, OUT (folder), KEY, URL, ZIP.
set(copy "${OUT}/Varn Fenn.app")
file(REMOVE_RECURSE "${copy}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY "${BUNDLE}/" DESTINATION "${copy}" USE_SOURCE_PERMISSIONS)

execute_process(COMMAND "${TOOL}" seal "${copy}" --key "${KEY}" RESULT_VARIABLE sealed)
if(NOT sealed EQUAL 0)
  message(FATAL_ERROR "fenn-release could not seal ${copy}")
endif()
execute_process(COMMAND "${TOOL}" pack "${copy}" --url "${URL}" --min-macos 14 -o "${ZIP}"
                OUTPUT_FILE "${OUT}/varnfenn.json" RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  file(REMOVE "${OUT}/varnfenn.json")
  message(FATAL_ERROR "fenn-release could not pack ${copy}")
endif()
