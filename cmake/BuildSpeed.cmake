# What makes the build faster where the machine offers it; each was measured
# (the README's "Build speed" says how much it gains).

# A compiler cache: a build folder made again, or a second clone on the same
# machine, compiles only what changed. Its depend mode reads the compiler's
# own list of headers instead of running the preprocessor a second time, so a
# first build (an empty cache) costs next to nothing more. Precompiled headers
# and the time macros are safe to cache by content.
option(VF_CCACHE "Compile through ccache when it is installed" ON)
find_program(VF_CCACHE_PROGRAM ccache)
if(VF_CCACHE AND VF_CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_DEPEND=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${VF_CCACHE_PROGRAM})
endif()

# mold links the many test programs in a fraction of ld.bfd's time.
include(CheckLinkerFlag)
find_program(VF_MOLD mold)
if(VF_MOLD)
  check_linker_flag(CXX "-fuse-ld=mold" VF_LINKER_MOLD)
  if(VF_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Development builds link their programs position-dependent. A PIE applies
# its relative relocations at every start and copies each page they touch,
# and an ASan program of ours has about a million of them (the sanitizer's
# record of every global, Qt's meta-objects): varnfenn --help under ASan took
# 287 ms with them and 179 ms without, and the end-to-end TestCheckRun took
# 15.1 s against 12.9 s (three runs each). The code stays
# position-independent (Qt asks for it); only the link changes. What ships
# stays a PIE.
option(VF_NO_PIE "Link the programs position-dependent (faster starts; development builds)" OFF)
if(VF_NO_PIE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# A layer's files are compiled eight to a unit (each unit parses the Qt
# headers once for eight files); vf_unity(target) alone also serves the small
# tools and libraries, whose few files fit in one unit.
option(VF_UNITY "Unity builds of the layers" ON)
function(vf_unity target)
  if(VF_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# vf_precompile(target HEADERS...): headers parsed once for the target's many
# units. Only the tests' shared header pays: some ninety units load it. A
# layer is two to six units, and its own header cost more to make than it
# saved (measured at -g1, CPU seconds of a clean build: catalogue 22.0 with
# against 18.5 without, crash 24.6 against 15.9, updates 32.0 against 29.0,
# fennkit 22.6 against 19.4, platform 20.3 against 18.7, ui even).
option(VF_PCH "Precompiled headers" ON)
function(vf_precompile target)
  if(VF_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
