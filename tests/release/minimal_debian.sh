# Sourced by the scripts that make minimal Debian systems for the tests (the other release's
# stage, the package test, the desktop rigs). Needs bash and, for all but debian_mirror, root.

# The Debian archive this machine's apt already uses (its first deb822 URIs line or one-line
# "deb" entry that serves the release's main suite), else deb.debian.org.
# PICTAVAN_DEBIAN_MIRROR overrides it.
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

# run_logged NAME COMMAND...: runs COMMAND with its output in $log_folder/NAME.log, shown only
# when it fails.
run_logged() {
  local log=$log_folder/$1.log
  shift
  "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; return 1; }
}

# minimal_debian CODENAME ROOT CACHE_FOLDER: a minbase Debian CODENAME made in ROOT by
# debootstrap from the machine's mirror, unpacked from CACHE_FOLDER/CODENAME-minbase.tgz, which
# is downloaded first when it is not there yet. Logs go to $log_folder.
minimal_debian() {
  local codename=$1 root=$2 cache=$3/$1-minbase.tgz mirror
  mirror=$(debian_mirror)
  if [[ ! -s $cache ]]; then
    echo "$(date +%T) downloading a minbase $codename from $mirror into $cache"
    mkdir -p "$(dirname "$cache")"
    rm -rf "$log_folder/download"
    run_logged download debootstrap --variant=minbase --make-tarball="$cache.part" "$codename" \
      "$log_folder/download" "$mirror" || return 1
    rm -rf "$log_folder/download"
    mv "$cache.part" "$cache"
  fi
  run_logged unpack debootstrap --variant=minbase --unpack-tarball="$cache" "$codename" "$root" "$mirror" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# in_chroot ROOT COMMAND...: COMMAND as root in ROOT, with a plain environment (CI passed on).
in_chroot() {
  local root=$1
  shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive ${CI:+CI=$CI} "$@"
}
