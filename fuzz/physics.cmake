# The three physics-file readers on arbitrary bytes.
tesqa_add_fuzzer(fuzz_physics_tes_xml ${CMAKE_CURRENT_LIST_DIR}/fuzz_physics_tes_xml.cpp)
tesqa_add_fuzzer(fuzz_physics_own_xml ${CMAKE_CURRENT_LIST_DIR}/fuzz_physics_own_xml.cpp)
tesqa_add_fuzzer(fuzz_physics_binary ${CMAKE_CURRENT_LIST_DIR}/fuzz_physics_binary.cpp)
