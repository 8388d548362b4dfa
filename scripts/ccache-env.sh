# Compiler-cache settings of the build scripts, which source this file from
# the checkout's root. Cache keys name the checkout's paths relatively, so
# that a fresh clone in another folder (as CI's) finds what an earlier build
# cached. A miss runs the compiler once and takes the headers to hash from its
# dependency file, instead of preprocessing every source first.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1} \
  CCACHE_DEPEND=${CCACHE_DEPEND:-1}
