# The bundle folder: the shipped files that the build makes from resources/.
# A builder adds its output with add_custom_command and hooks its target into
# pavona_bundle with pavona_bundle_add(target).
set(PAVONA_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle)
file(MAKE_DIRECTORY ${PAVONA_BUNDLE_DIR})
add_custom_target(pavona_bundle ALL)

function(pavona_bundle_add target)
  add_dependencies(pavona_bundle ${target})
endfunction()
