# Fails when a file includes one from a layer above its own, or when the
# conversion core, or the outputs both hosts share, includes Qt or libav. Run
# as a CTest test (layers):
#
#   cmake -DSOURCE_DIR=<the source tree> -P tools/check-layers.cmake
#
# Each folder has a rank; a file may include from its own rank or below.
# Folders of the same rank do not include each other.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(rank_platform 0)       # files, descriptors, threads, block allocation
set(rank_pva 1)            # the PVA packet header, the packet reader, the per-stream counts
set(rank_codec 2)          # MPEG video/audio headers, start codes, time stamps, PES, pack headers
set(rank_timeline 3)       # the 33-bit clock, bit 32 of the video stamp, the time base
set(rank_mending 3)        # what was mended, the clock-jump rule
set(rank_muxer 4)          # PVA packets to a program stream, packet by packet
set(rank_streams 5)        # PVA packets to pictures and audio frames on one time line
set(rank_report 6)         # what a recording holds
set(rank_cutting 6)        # the parts kept, the cut list's forms, the cuts over the access units
set(rank_sink_thread 6)    # the access units handed on to a sink on a thread of its own
set(rank_program_stream 7) # a program stream of 2048-byte packs from access units
set(rank_dvd 8)            # the DVD-Video VOB and the dvdauthor control file
set(rank_runs 9)           # a conversion from request to result
set(rank_containers 10)    # Matroska, MP4, MPEG-TS through libav
set(rank_outputs 11)       # a recording into the output chosen, for both hosts
set(rank_app 12)           # the dialog
set(rank_cli 12)           # korvane-cli
set(core_top 9)            # the conversion core: ranks 0 to 9
set(toolkit_free outputs)  # above the core, and yet without Qt or libav (the module is loaded at run time)

set(folders platform pva codec timeline mending muxer streams report cutting sink_thread program_stream dvd runs containers outputs app cli)
set(faults "")
foreach(folder IN LISTS folders)
  set(own ${rank_${folder}})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target ${CMAKE_MATCH_1})
        if(DEFINED rank_${target} AND rank_${target} GREATER own)
          list(APPEND faults "${name} (${folder}, rank ${own}) includes ${target}/ (rank ${rank_${target}})")
        elseif(DEFINED rank_${target} AND rank_${target} EQUAL own AND NOT target STREQUAL folder)
          list(APPEND faults "${name} (${folder}) includes ${target}/ of the same rank")
        endif()
      endif()
      if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*|lib(av|sw)[a-z]*/)")
        if(own LESS_EQUAL core_top)
          list(APPEND faults "${name} is in the conversion core and includes ${CMAKE_MATCH_1}")
        elseif(folder IN_LIST toolkit_free)
          list(APPEND faults "${name} (${folder}) must go without Qt and libav and includes ${CMAKE_MATCH_1}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "layers: every include goes to its own layer or below")
