# Layer targets and their include roots.
#
# Each layer gets an include root of its own in the build tree, holding symbolic links to the
# layer's source folders. A target sees only the roots of its own layer and the layers below it,
# so an upward include ("engine includes game code") fails to compile instead of creeping in.
#
#   engine     -> #include "engine/..."
#   framework  -> #include "_Base/..."
#   game       -> #include "core/...", "session/...", "rewards/...", "cash/...", ...
#                 in three targets of their own (game_base, game_features, game_top; see
#                 eggidle_game_level below and docs/architecture.md)
#   sdk        -> #include "sdk/..."
#   server     -> #include "server/..."

set(EGGIDLE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
# The roots are rebuilt at every configure, so a moved or deleted folder leaves no dangling link.
file(REMOVE_RECURSE ${EGGIDLE_INCLUDE_ROOT})

function(eggidle_link_folder root name source)
    file(MAKE_DIRECTORY ${EGGIDLE_INCLUDE_ROOT}/${root})
    if(NOT EXISTS ${EGGIDLE_INCLUDE_ROOT}/${root}/${name})
        file(CREATE_LINK ${source} ${EGGIDLE_INCLUDE_ROOT}/${root}/${name} SYMBOLIC)
    endif()
endfunction()

# Warnings are errors in project code.
function(eggidle_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                           -Wno-missing-field-initializers)
    # GCC 12 at -O3 reports overlaps that cannot happen inside std::string's own concatenation
    # ("'" + std::string(...)), in the library's headers rather than in our code; the check
    # stays on for every other compiler and version.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# eggidle_layer(NAME root ROOT include-root FOLDERS f1 f2 ... DEPS lower-targets...)
# Sources are every .cpp under the given folders; new files join the build without edits here.
function(eggidle_layer name)
    cmake_parse_arguments(L "" "ROOT" "FOLDERS;DEPS;LIBS" ${ARGN})
    set(sources)
    foreach(folder ${L_FOLDERS})
        get_filename_component(leaf ${folder} NAME)
        eggidle_link_folder(${L_ROOT} ${leaf} ${CMAKE_SOURCE_DIR}/${folder})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        message(FATAL_ERROR "layer ${name} lists folders without sources: ${L_FOLDERS}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${EGGIDLE_INCLUDE_ROOT}/${L_ROOT})
    target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_LIBS})
    eggidle_defaults(${name})
endfunction()

# The game's own levels. A game folder belongs to exactly one level and brings only the files
# directly in it; each subfolder is listed on its own (at the same level or another), so a
# subsystem can span two levels: "session/records" low, "session" at the top. A level's include
# root holds links to its folders' files only, so a file sees its own level and the ones below
# (DEPS) and an upward include fails to compile.
#
# eggidle_game_level(NAME DEPS lower-targets... FOLDERS folder1 folder2 ...)
# Folders are relative to src/. Adding a folder is one line in src/CMakeLists.txt.
set_property(GLOBAL PROPERTY EGGIDLE_GAME_FOLDERS "")

function(eggidle_game_level name)
    cmake_parse_arguments(L "" "" "FOLDERS;DEPS;LIBS" ${ARGN})
    set(root ${EGGIDLE_INCLUDE_ROOT}/${name})
    set(sources)
    foreach(folder ${L_FOLDERS})
        set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
        if(NOT IS_DIRECTORY ${dir})
            message(FATAL_ERROR "game level ${name}: src/${folder} does not exist")
        endif()
        set_property(GLOBAL APPEND PROPERTY EGGIDLE_GAME_FOLDERS ${folder})
        file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
        file(MAKE_DIRECTORY ${root}/${folder})
        foreach(file ${files})
            get_filename_component(leaf ${file} NAME)
            file(CREATE_LINK ${file} ${root}/${folder}/${leaf} SYMBOLIC)
            if(leaf MATCHES "\\.cpp$")
                list(APPEND sources ${file})
            endif()
        endforeach()
    endforeach()
    if(NOT sources)
        message(FATAL_ERROR "game level ${name} has no sources in: ${L_FOLDERS}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_LIBS})
    eggidle_defaults(${name})
endfunction()

# eggidle_check_game_folders(subsystem-folder...)
# Fails the configure when a folder with sources under one of the game's subsystem folders
# belongs to no level (it would silently not be built), or a folder is listed twice.
function(eggidle_check_game_folders)
    get_property(listed GLOBAL PROPERTY EGGIDLE_GAME_FOLDERS)
    set(seen)
    foreach(folder ${listed})
        if(folder IN_LIST seen)
            message(FATAL_ERROR "src/${folder} is listed in two game levels")
        endif()
        list(APPEND seen ${folder})
    endforeach()
    foreach(top ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${top}/*.h
             ${CMAKE_SOURCE_DIR}/src/${top}/*.cpp)
        foreach(file ${found})
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${file})
            get_filename_component(folder ${rel} DIRECTORY)
            if(NOT folder IN_LIST listed)
                message(FATAL_ERROR "src/${folder} is in no game level: add it to a game level "
                                    "in src/CMakeLists.txt (see docs/architecture.md)")
            endif()
        endforeach()
    endforeach()
endfunction()
