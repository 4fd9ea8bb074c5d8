# Sourced by the install and package checks: a scratch folder removed on exit, failures
# counted and reported, so that one run shows every check that failed.
#   scratch=$(new_scratch NAME); fail "what"; ...; finish "what passed"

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
