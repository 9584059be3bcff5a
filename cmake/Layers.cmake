# Layer targets and their include roots.
#
# Each layer gets an include root of its own in the build tree, holding symbolic links to the
# layer's source folders. A target sees only the roots of its own layer and the layers below it,
# so an upward include ("engine includes game code") fails to compile instead of creeping in.
#
#   engine     -> #include "engine/..."
#   framework  -> #include "_Base/..."
#   game       -> #include "core/...", "session/...", "rewards/...", "cash/...", "ads/...",
#                 "analytics/..."
#   sdk        -> #include "sdk/..."
#   server     -> #include "server/..."

set(EGGIDLE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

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
        set(stub ${CMAKE_BINARY_DIR}/stub_${name}.cpp)
        file(WRITE ${stub} "// layer ${name} has no sources yet\n")
        list(APPEND sources ${stub})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${EGGIDLE_INCLUDE_ROOT}/${L_ROOT})
    target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_LIBS})
    eggidle_defaults(${name})
endfunction()
