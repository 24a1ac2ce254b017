# Sourced by play.sh and test.sh: the build's and the tests' jobs, from ZD_JOBS (a whole number
# of at least 1) or one a processor.
jobs=${ZD_JOBS:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0) echo "${0##*/}: ZD_JOBS is the number of jobs, a whole number of at least 1, not '$jobs'" >&2; exit 2 ;;
esac
