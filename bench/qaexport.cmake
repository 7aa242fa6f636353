# Reading a QA export of 1000 seed slots, alone and behind many unrelated elements.
tesqa_add_bench(bench_qa_export ${CMAKE_CURRENT_LIST_DIR}/QAExportBench.cpp)
