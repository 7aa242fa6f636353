tesqa_add_bench(bench_dose DoseBench.cpp)
