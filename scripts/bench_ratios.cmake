# Reads the benchmark results (Google Benchmark JSON with median aggregates)
# and prints each goal as measured ratio against its limit.
#   cmake -DRESULTS=build/bench.json -P scripts/bench_ratios.cmake
file(READ ${RESULTS} json)
# Counters whose spread is undefined come out as nan or inf, which JSON has no
# word for; they are not needed here.
string(REGEX REPLACE ": -?(nan|NaN|inf|Infinity)" ": null" json "${json}")
string(JSON count LENGTH ${json} benchmarks)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET ${json} benchmarks ${i} name)
  string(JSON time GET ${json} benchmarks ${i} real_time)
  if(name MATCHES "^(.*)_median$")
    set(median_${CMAKE_MATCH_1} ${time})
  endif()
endforeach()

# name, floor it is measured by, the largest allowed ratio
set(goals
  BM_CopyToScreen BM_Memcpy64000 1.5
  BM_ClearPage BM_Memset64000 1.5
  BM_FillBoxFullPage BM_Memset64000 2
  BM_RepaintPlayfieldColour BM_Memcpy60800 3
  BM_RepaintPlayfieldTiled BM_Memcpy60800 6
  BM_FlightStep BM_CopyToScreen 3)
list(LENGTH goals n)
math(EXPR n "${n} / 3 - 1")
message("Goal ratios (medians of this run):")
foreach(g RANGE ${n})
  math(EXPR at "${g} * 3")
  math(EXPR floor_at "${at} + 1")
  math(EXPR limit_at "${at} + 2")
  list(GET goals ${at} name)
  list(GET goals ${floor_at} floor)
  list(GET goals ${limit_at} limit)
  if(DEFINED median_${name} AND DEFINED median_${floor})
    # CMake has no floating point: scale by 1000 through the times' text.
    string(REGEX REPLACE "\\..*" "" a "${median_${name}}")
    string(REGEX REPLACE "\\..*" "" b "${median_${floor}}")
    if(b EQUAL 0)
      set(b 1)
    endif()
    math(EXPR milli "(${a} * 1000) / ${b}")
    math(EXPR whole "${milli} / 1000")
    math(EXPR frac "${milli} % 1000")
    string(LENGTH "${frac}" len)
    if(len EQUAL 1)
      set(frac "00${frac}")
    elseif(len EQUAL 2)
      set(frac "0${frac}")
    endif()
    message("  ${name} / ${floor} = ${whole}.${frac}  (goal <= ${limit})")
  endif()
endforeach()
