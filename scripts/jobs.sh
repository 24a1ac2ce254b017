# Sourced by play.sh and test.sh: the build's and the tests' jobs, from ZD_JOBS (a whole number
# of at least 1) or one a processor.
jobs=${ZD_JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]*) ;;
    # CMake and CTest read "00" or "007" as no number at all and print their usage.
    *) while [ "${jobs#0}" != "$jobs" ]; do jobs=${jobs#0}; done ;;
esac
case $jobs in
    '' | *[!0-9]*) echo "${0##*/}: ZD_JOBS is the number of jobs, a whole number of at least 1, not '${ZD_JOBS:-}'" >&2; exit 2 ;;
esac
