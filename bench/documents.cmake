# A document opened from its file: read, counted, parsed, read into the model and
# kept.
tesqa_add_bench(bench_document_road ${CMAKE_CURRENT_LIST_DIR}/DocumentRoadBench.cpp)
