#!/usr/bin/env bash
# The relay installed as a distribution's package installs it, into a temporary root with the
# prefix /usr: the daemon, its manual page, its service for systemd and the example of nginx
# in front; systemd reads the service without a word, and rates it well hardened.
# Usage: service_test.sh BUILD_DIR. Exit status 0 when all holds, 1 when something does not,
# 77 when systemd-analyze is missing.
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "skipped: systemd-analyze is missing" >&2; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
[[ -x $usr/sbin/moonbarr-relay ]] || fail "the relay is not in /usr/sbin"
"$usr/sbin/moonbarr-relay" --version | grep -q '^moonbarr-relay ' || fail "the installed relay does not run"
[[ -f $usr/share/man/man8/moonbarr-relay.8 ]] || fail "the manual page is not in section 8"
[[ -f $usr/share/doc/moonbarr-relay/examples/moonbarr-relay-nginx.conf ]] ||
  fail "the example of nginx is not among the relay's documentation"
unit=$usr/lib/systemd/system/moonbarr-relay.service
[[ -f $unit ]] || fail "the service is not in /usr/lib/systemd/system"
grep -q '^ExecStart=/usr/sbin/moonbarr-relay ' "$unit" || fail "the service does not start /usr/sbin/moonbarr-relay"

# systemd reads the service (starting the relay from the temporary root) and has nothing to
# say of it; every setting is one it knows.
mkdir "$root/check"
sed "s|/usr/sbin/moonbarr-relay|$usr/sbin/moonbarr-relay|" "$unit" >"$root/check/moonbarr-relay.service"
said=$(systemd-analyze verify --man=no "$root/check/moonbarr-relay.service" 2>&1) ||
  fail "systemd-analyze verify: $said"
[[ -z $said ]] || fail "systemd-analyze verify: $said"
# Exposure, as systemd rates it from 0 (locked down) to 10 (anything goes): at most 1.5.
systemd-analyze security --offline=yes --threshold=15 "$root/check/moonbarr-relay.service" \
  >"$root/security.txt" 2>&1 || fail "$(tail -n 1 "$root/security.txt")"
echo "the relay, its manual page, its service and the example of nginx install and check out"
