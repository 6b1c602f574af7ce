# Build-time settings. The defaults are the maker's release settings; the
# local and asan presets override them (see CMakePresets.json).

set(VF_SITE_BASE_URL "https://updates.example.com" CACHE STRING "https base address of the maker's site")
# Placeholder keys: their private halves were discarded when they were made, so
# nothing can be signed for a build that trusts only these.
set(VF_PUBLIC_KEY "IC5+EbpgdwiSh6rg5BYZTuwTpVLXt9xMgg1FbvVTo0Y=" CACHE STRING "primary Ed25519 public key (Base64)")
set(VF_BACKUP_KEY "qRFZ4jRlGnFyX/glbM2+fvMGhgCjZ7jp1kScpB1lktg=" CACHE STRING "backup Ed25519 public key (Base64)")
set(VF_CRASH_DSN "https://00000000000000000000000000000000@errors.example.com/1" CACHE STRING "crash-report DSN")
set(VF_BUNDLE_ID "com.varnfenn.VarnFenn" CACHE STRING "Varn Fenn's own bundle identifier")
set(VF_URL_SCHEME "varnfenn" CACHE STRING "Varn Fenn's URL scheme")
set(VF_ORVANE_IDS "com.varnfenn.Orvane;com.orvane.Orvane" CACHE STRING "Orvane bundle identifiers: current;legacy")
set(VF_KESTRUM_IDS "com.varnfenn.Kestrum;com.orvane.Kestrum" CACHE STRING "Kestrum bundle identifiers: current;legacy")
set(VF_LUNAVO_IDS "com.varnfenn.Lunavo;com.lunavo.Lunavo" CACHE STRING "Lunavo bundle identifiers: current;legacy")
set(VF_EXTRA_CA_FILE "" CACHE FILEPATH "PEM file of a CA trusted besides the system's (test builds only)")
set(VF_DEV_OVERRIDES OFF CACHE BOOL "Honour development overrides from the environment (never in release)")
set(VF_BUILD_NUMBER "1" CACHE STRING "CFBundleVersion")
set(VF_PRESET "custom" CACHE STRING "name of the preset, for messages")
# Development builds seal and pack their own release with the TEST-ONLY key, for
# the self-update of the demo and the end-to-end tests; the maker gives theirs.
if(VF_DEV_OVERRIDES)
  set(vf_default_release_key "${CMAKE_SOURCE_DIR}/tests/fixtures/keys/primary.key")
else()
  set(vf_default_release_key "")
endif()
set(VF_RELEASE_KEY "${vf_default_release_key}" CACHE FILEPATH
    "Private key that seals and packs this build's release (empty: no release is made)")
set(VF_RELEASE_DIR "${CMAKE_BINARY_DIR}/release")

if(NOT VF_SITE_BASE_URL MATCHES "^https://([^/:]+)(:[0-9]+)?$")
  message(FATAL_ERROR "VF_SITE_BASE_URL must be https://host[:port] without a path: ${VF_SITE_BASE_URL}")
endif()
set(VF_SITE_HOST "${CMAKE_MATCH_1}")

if(VF_PUBLIC_KEY STREQUAL "IC5+EbpgdwiSh6rg5BYZTuwTpVLXt9xMgg1FbvVTo0Y="
   OR VF_SITE_BASE_URL MATCHES "example\\.com")
  message(WARNING "Varn Fenn is configured with placeholder settings (example.com site, public keys "
                  "whose private halves exist nowhere): this build can never install an update. "
                  "Set VF_SITE_BASE_URL, VF_PUBLIC_KEY and VF_BACKUP_KEY for a real release.")
endif()

function(vf_cxx_list out)
  set(items "")
  foreach(item IN LISTS ARGN)
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "{${joined}}" PARENT_SCOPE)
endfunction()
vf_cxx_list(VF_ORVANE_IDS_CXX ${VF_ORVANE_IDS})
vf_cxx_list(VF_KESTRUM_IDS_CXX ${VF_KESTRUM_IDS})
vf_cxx_list(VF_LUNAVO_IDS_CXX ${VF_LUNAVO_IDS})

set(VF_EXTRA_CA_PEM "")
if(VF_EXTRA_CA_FILE)
  file(READ "${VF_EXTRA_CA_FILE}" VF_EXTRA_CA_PEM)
endif()
if(VF_DEV_OVERRIDES)
  set(VF_DEV_OVERRIDES_CXX true)
else()
  set(VF_DEV_OVERRIDES_CXX false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/Settings.h.in ${CMAKE_BINARY_DIR}/generated/Settings.h @ONLY)
