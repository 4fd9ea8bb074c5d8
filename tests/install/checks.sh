# Sourced by the install and package checks: a scratch folder removed on exit, failures
# counted and reported, so that one run shows every check that failed, and the package made
# from a build.
#   scratch=$(new_scratch NAME); fail "what"; ...; finish "what passed"
#   deb=$(make_package BUILD_FOLDER OUT_FOLDER VERSION) || exit 1

failures=0

new_scratch() {
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/pictavan-$1.XXXXXX") || exit 1
  echo "$folder"
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the check: 1 when any check failed, else 0 with the summary given.
finish() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$*"
  exit 0
}

# Makes the Debian package of a build in OUT_FOLDER with cpack; its path, or the reason on
# stderr and status 1.
make_package() {
  local build=$1 out=$2 version=$3 deb
  if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    return 1
  fi
  deb=$out/orvik-pictavan_${version}_$(dpkg --print-architecture).deb
  [[ -f $deb ]] || { ls "$out" >&2; echo "FAIL: no $(basename "$deb")" >&2; return 1; }
  echo "$deb"
}
