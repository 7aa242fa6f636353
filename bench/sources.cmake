# One check-point arrow step on the Sources tab: the table rebuilt and updated,
# every dose and the verdict, without painting (budget <= 16 ms).
if(TARGET tesqa_gui)
  tesqa_add_bench(bench_sources ${CMAKE_CURRENT_LIST_DIR}/SourcesBench.cpp)
  target_link_libraries(bench_sources PRIVATE tesqa_gui)
endif()
