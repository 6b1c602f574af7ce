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

# vf_precompile(target HEADERS...): the headers most of the target's files
# include, parsed once. Each layer lists only what it may use itself.
option(VF_PCH "Precompiled headers" ON)
# A layer's files are also compiled eight to a unit: loading the precompiled
# header costs each unit seconds, whatever its size. vf_unity(target) alone
# serves the small tools and libraries, whose few files fit in one unit (a
# header of their own would cost more to make than it saves).
option(VF_UNITY "Unity builds of the layers" ON)
function(vf_unity target)
  if(VF_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(vf_precompile target)
  if(VF_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
  vf_unity(${target})
endfunction()
