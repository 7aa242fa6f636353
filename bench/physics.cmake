# Reading the demo physics bundle and the binary physics record round trip.
tesqa_add_bench(bench_physics_files ${CMAKE_CURRENT_LIST_DIR}/PhysicsFilesBench.cpp)
