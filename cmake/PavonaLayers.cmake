# Layers as build errors. Only the arrows below may be linked (checked at configuration). In
# the strict build each layer's headers are reachable only through an include root of its
# own (a folder in the build tree holding a link to the layer's sources), added to the
# layer's target as a PUBLIC include folder: a target can include a layer only when it links
# it. The include check (tools/check-layers, run by
# ctest) covers what links cannot: a header included without calling into it.

# Layer target -> source folder.
set(PAVONA_LAYER_FOLDERS
  pavona_platform=platform
  pavona_engine=engine
  pavona_data=keyboard/data
  pavona_ui=keyboard/ui
  pavona_candidates=keyboard/candidates
  pavona_expressions=keyboard/expressions
  pavona_host=keyboard/host
  pavona_app=app)
# Layer target -> the layer targets it may link, comma-separated (the architecture's arrows).
set(PAVONA_LAYER_ARROWS
  pavona_platform=
  pavona_engine=
  pavona_data=pavona_platform,pavona_engine
  pavona_ui=pavona_platform,pavona_data
  pavona_candidates=pavona_platform,pavona_data,pavona_ui
  pavona_expressions=pavona_platform,pavona_data,pavona_ui
  pavona_host=pavona_platform,pavona_data,pavona_ui,pavona_candidates,pavona_expressions
  pavona_app=pavona_platform,pavona_data,pavona_ui,pavona_candidates,pavona_expressions,pavona_host)

set(PAVONA_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# A folder in the build tree where `folder` (relative to the source root) appears under its
# own name.
function(pavona_include_root name)
  set(root ${PAVONA_INCLUDE_ROOTS}/${name})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Gives each layer target that exists its include root.
function(pavona_layer_include_roots)
  foreach(entry IN LISTS PAVONA_LAYER_FOLDERS)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 target)
    list(GET pair 1 folder)
    if(TARGET ${target})
      pavona_include_root(${target} ${folder})
      target_include_directories(${target} PUBLIC ${PAVONA_INCLUDE_ROOTS}/${target})
    endif()
  endforeach()
endfunction()

# Stops the configuration when a layer target links a layer its arrows do not allow.
function(pavona_check_layer_links)
  set(layers)
  foreach(entry IN LISTS PAVONA_LAYER_FOLDERS)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 target)
    list(APPEND layers ${target})
  endforeach()
  foreach(entry IN LISTS PAVONA_LAYER_ARROWS)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} target)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      # pavona::x is the alias of pavona_x.
      string(REPLACE "pavona::" "pavona_" lib "${lib}")
      if(lib IN_LIST layers AND NOT lib IN_LIST allowed)
        message(FATAL_ERROR "${target} may not link ${lib}: the layers' arrows do not allow it")
      endif()
    endforeach()
  endforeach()
endfunction()
