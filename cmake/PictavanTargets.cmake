# One target per folder, and each target sees only the headers of the folders it links.
#
# A folder's headers are reached as "<folder>/<header>" (e.g. "imaging/bitmap.h"). Instead of
# putting src/ on the include path, which would open every folder to every target, each
# target publishes an include directory of its own in the build tree that mirrors just its
# folder: a link per header, the subfolders (other targets) left out. A target that includes a
# header of a folder it does not link therefore fails to compile.

set(PICTAVAN_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)

# pictavan_publish_headers(<target> <folder below src/>)
function(pictavan_publish_headers target folder)
  set(include_dir ${PICTAVAN_INCLUDE_ROOT}/${target})
  set(mirror ${include_dir}/${folder})
  file(REMOVE_RECURSE ${mirror})
  file(MAKE_DIRECTORY ${mirror})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${mirror}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${include_dir})
endfunction()
