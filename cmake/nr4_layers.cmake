# Checks that keep the split between logic and windows honest.

# Run as a script (-P), this file checks the includes of NR4_SRC (below).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.22)
endif()

# Every source file of the calling folder is named in one of the lists given,
# so that a file added without a place in the build stops the configure
# instead of silently going unbuilt.
function(nr4_all_sources_listed)
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is in no list of its CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# The targets given reach neither Qt Gui nor Qt Widgets, directly or through
# anything they link. Qt Core is allowed.
function(nr4_without_gui)
  set(queue ${ARGN})
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::(Gui|Widgets|PrintSupport|Svg|OpenGL)")
      message(FATAL_ERROR "${ARGN}: logic links ${item}")
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    set(properties INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${item} TYPE)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(links ${item} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" link "${link}")
        if(NOT link MATCHES "^\\$<")
          list(APPEND queue ${link})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

# The folders of src/ that every subsystem may include: the platform, the
# record layouts and their rules, the program's shell and the selection that
# serves every job, and the generated resources.
set(NR4_SHARED_FOLDERS platform store shell selection resources)

# No subsystem (a folder of src/) includes the headers of another; only the
# shared folders are included across. app, which puts the subsystems
# together, may include any. Every file that breaks the rule is named with
# the include, and the configure stops.
function(nr4_own_includes src_dir)
  set(depends CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(depends "")
  endif()
  file(GLOB entries RELATIVE ${src_dir} ${src_dir}/*)
  set(subsystems "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${src_dir}/${entry})
      list(APPEND subsystems ${entry})
    endif()
  endforeach()
  file(GLOB_RECURSE sources ${depends} RELATIVE ${src_dir} ${src_dir}/*.h ${src_dir}/*.cpp)
  set(broken "")
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" own "${source}")
    if(own STREQUAL "app" OR own STREQUAL source)
      continue()
    endif()
    file(STRINGS ${src_dir}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(folder IN_LIST subsystems AND NOT folder STREQUAL own AND NOT folder IN_LIST NR4_SHARED_FOLDERS)
        string(APPEND broken "\n  ${src_dir}/${source} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
  if(broken)
    list(JOIN NR4_SHARED_FOLDERS ", " shared)
    message(FATAL_ERROR "A subsystem includes another subsystem's headers (only ${shared} are shared):${broken}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND NR4_SRC)
  nr4_own_includes(${NR4_SRC})
endif()
