# Warnings for our own code only; Qt and QCoro headers come in as system includes.
function(kelora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Collects every source below the given folders of src/ (relative to src/); .qrc files go
# through AUTORCC.
function(kelora_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.h
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.qrc)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Sources are globbed, so a new header changes a target's source list without touching any file
# that moc's up-to-date check looks at. The list is written (only when it changes) to a file that
# is read as part of the build description; moc's check does look at those files.
function(kelora_autogen_tracks_sources target)
  get_target_property(srcs ${target} SOURCES)
  string(JOIN "\n# " content ${srcs})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "# ${content}\n")
  include(${list_file})
endfunction()
