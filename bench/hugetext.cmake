# A document that is mostly one 60 MB text, opened into the shown window and
# replaced by the demo (budget: answered within a second, under 300 MB added,
# back within 50 MB once replaced).
if(TARGET tesqa_gui)
  tesqa_add_bench(bench_huge_text ${CMAKE_CURRENT_LIST_DIR}/HugeTextBench.cpp)
  target_link_libraries(bench_huge_text PRIVATE tesqa_gui)
endif()
