# One line per fuzz target: name, sources, libraries (qf_fuzz_listing = the listing library).
qf_fuzz_target(fuzz_listing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_listing.cpp LIBS qf_fuzz_listing)
qf_fuzz_target(fuzz_reply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_reply.cpp ${QF_ENGINE_DIR}/ftp/IdReplyFTP.cpp
               ${QF_ENGINE_DIR}/base/IdText.cpp ${QF_ENGINE_DIR}/base/IdException.cpp)
qf_fuzz_target(fuzz_command_encoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_command_encoder.cpp
               ${QF_ENGINE_DIR}/net/IdCommandCodec.cpp ${QF_ENGINE_DIR}/base/IdText.cpp ${QF_ENGINE_DIR}/base/IdException.cpp)
qf_fuzz_target(fuzz_passive_reply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_passive_reply.cpp
               ${QF_ENGINE_DIR}/ftp/IdFTPPassiveReply.cpp LIBS qf_fuzz_listing)
qf_fuzz_target(fuzz_line_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_line_reader.cpp
               ${QF_ENGINE_DIR}/net/IdLineBuffer.cpp ${QF_ENGINE_DIR}/base/IdException.cpp)
