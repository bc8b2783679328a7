# The properties the fuzz targets check, shared with tst_fuzzcorpus, which
# replays the corpus through them in every test run. Included by both
# tests/CMakeLists.txt and tests/fuzz/CMakeLists.txt, defined once.
include_guard(GLOBAL)
add_library(partanex_fuzzchecks STATIC
    ${CMAKE_CURRENT_LIST_DIR}/fuzzchecks.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzzchecks.h)
target_include_directories(partanex_fuzzchecks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(partanex_fuzzchecks PUBLIC partanex_transfer PRIVATE partanex_warnings)
