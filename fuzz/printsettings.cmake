# The page-setup settings text on arbitrary bytes.
tesqa_add_fuzzer(fuzz_print_settings ${CMAKE_CURRENT_LIST_DIR}/fuzz_print_settings.cpp)
