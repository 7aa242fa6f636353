# The QA export reader on arbitrary bytes.
tesqa_add_fuzzer(fuzz_qa_export ${CMAKE_CURRENT_LIST_DIR}/fuzz_qa_export.cpp)
