# The 3D views: a check-point arrow step with the small view's render (budget
# <= 16 ms), the small view's frame alone, and the scene recorded without GL; the
# repaint of a field, and of every widget, in the main window.
tesqa_add_bench(bench_view3d_scene ${CMAKE_CURRENT_LIST_DIR}/SeedSceneBench.cpp)
if(TARGET tesqa_gui)
  tesqa_add_bench(bench_view3d ${CMAKE_CURRENT_LIST_DIR}/View3DBench.cpp)
  target_link_libraries(bench_view3d PRIVATE tesqa_gui)
  # The paint counter the window tests use.
  target_include_directories(bench_view3d PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
