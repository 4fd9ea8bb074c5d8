# Sourced by the scripts that make Debian systems with debootstrap: the Debian archive this
# machine's apt already uses (its first deb822 URIs line or one-line "deb" entry that serves
# the release's main suite), else deb.debian.org. PICTAVAN_DEBIAN_MIRROR overrides it.
debian_mirror() {
  if [[ -n ${PICTAVAN_DEBIAN_MIRROR:-} ]]; then
    echo "$PICTAVAN_DEBIAN_MIRROR"
    return
  fi
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ { uri = $2 } /^Suites:/ && uri ~ /\/debian\/?$/ { print uri; exit }')
  [[ -n $uri ]] || uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:.*\/debian\/?$/) { print $i; exit } }' \
    /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}
