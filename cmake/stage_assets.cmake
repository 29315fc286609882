# Makes the build's asset folder: a copy of assets/ plus the UI font from the system font package, what
# the build made (GENERATED, laid out as the asset folder is), and manifest.txt listing every file in it
# (a phone's package cannot be listed at run time).
#   cmake -DSRC=<assets> -DDST=<build assets> -DFONT=<ttf> [-DFONT_LICENSE=<file>] [-DGENERATED=<folder>]
#         -P stage_assets.cmake
cmake_minimum_required(VERSION 3.24)
foreach(var SRC DST FONT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "stage_assets: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${FONT}")
    message(FATAL_ERROR "stage_assets: no UI font at ${FONT} (scripts/deps installs fonts-dejavu-core)")
endif()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*")
list(SORT sources)
set(staged "")
# Copies each path (relative to `from`) to the same place under DST and lists it as staged.
function(stage_files from)
    foreach(rel IN LISTS ARGN)
        get_filename_component(dir "${DST}/${rel}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY_FILE "${from}/${rel}" "${DST}/${rel}" ONLY_IF_DIFFERENT)
    endforeach()
    set(staged ${staged} ${ARGN} PARENT_SCOPE)
endfunction()
list(REMOVE_ITEM sources "manifest.txt")
stage_files("${SRC}" ${sources})

file(MAKE_DIRECTORY "${DST}/fonts")
file(COPY_FILE "${FONT}" "${DST}/fonts/DejaVuSans.ttf" ONLY_IF_DIFFERENT)
list(APPEND staged "fonts/DejaVuSans.ttf")
if(DEFINED FONT_LICENSE AND EXISTS "${FONT_LICENSE}")
    file(COPY_FILE "${FONT_LICENSE}" "${DST}/fonts/DejaVuSans.LICENSE" ONLY_IF_DIFFERENT)
    list(APPEND staged "fonts/DejaVuSans.LICENSE")
endif()
if(DEFINED GENERATED AND IS_DIRECTORY "${GENERATED}")
    file(GLOB_RECURSE generated RELATIVE "${GENERATED}" "${GENERATED}/*")
    # A scratch file of a generator that was interrupted is no asset.
    list(FILTER generated EXCLUDE REGEX "\\.new$")
    stage_files("${GENERATED}" ${generated})
endif()
list(SORT staged)

# Files removed from assets/ leave the build's folder too, so the game never finds a stale scene.
file(GLOB_RECURSE present RELATIVE "${DST}" "${DST}/*")
foreach(rel IN LISTS present)
    if(NOT rel STREQUAL "manifest.txt" AND NOT rel IN_LIST staged)
        file(REMOVE "${DST}/${rel}")
    endif()
endforeach()

set(text "# Every asset of this folder, written by the build (cmake/stage_assets.cmake).\n")
foreach(rel IN LISTS staged)
    string(APPEND text "${rel}\n")
endforeach()
file(WRITE "${DST}/manifest.txt.new" "${text}")
file(COPY_FILE "${DST}/manifest.txt.new" "${DST}/manifest.txt" ONLY_IF_DIFFERENT)
file(REMOVE "${DST}/manifest.txt.new")
