# Start to main window shown: the Open event with its preferences, the window
# built and shown (budget <= 500 ms, resident memory <= 150 MB).
if(TARGET tesqa_gui)
  tesqa_add_bench(bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
  target_link_libraries(bench_startup PRIVATE tesqa_gui)
endif()
