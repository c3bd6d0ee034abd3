#!/usr/bin/env bash
# The relay behind Debian's nginx with TLS, as data/relay/moonbarr-relay-nginx.conf has it:
# a self-signed certificate made here, nginx (as the example site says, on a free port of the
# loopback address) passing the page over https:// and a game over wss:// to the relay.
# Usage: nginx_test.sh RELAY SOURCE_DIR. Exit status 0 when both pass, 1 when one fails, 77
# when nginx, openssl or node is missing.
set -euo pipefail
relay=$1
source=$2
for tool in nginx openssl node curl; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  [[ -f $work/error.log ]] && cat "$work/error.log" >&2
  exit 1
}
# Waits at most a minute for a command to succeed.
await() {
  for _ in $(seq 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

mkdir -p "$work/page"
echo '<!doctype html><title>Moonbarr</title>' >"$work/page/index.html"
"$relay" --listen 127.0.0.1:0 --proxied --page "$work/page" >"$work/relay.out" 2>"$work/relay.log" &
pids+=($!)
await grep -q 'listening on' "$work/relay.out" || fail "the relay did not start"
relay_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/relay.out")

port=$(node -e "const s = require('net').createServer().listen(0, '127.0.0.1', () => {
  console.log(s.address().port); s.close(); });")
# The example site as it is, on the test's port, certificate and relay.
sed -e "s|listen 443 ssl;|listen 127.0.0.1:$port ssl;|" -e '/listen \[::\]:443 ssl;/d' \
    -e "s|/etc/ssl/certs/relay.example.net.pem|$work/cert.pem|" \
    -e "s|/etc/ssl/private/relay.example.net.key|$work/key.pem|" \
    -e "s|127.0.0.1:8600|127.0.0.1:$relay_port|" \
    "$source/data/relay/moonbarr-relay-nginx.conf" >"$work/site.conf"
grep -q "listen 127.0.0.1:$port ssl;" "$work/site.conf" || fail "the example site has no 'listen 443 ssl;'"
cat >"$work/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log $work/access.log;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  include $work/site.conf;
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
pids+=($!)
await curl -sf --cacert "$work/cert.pem" "https://127.0.0.1:$port/" || fail "nginx does not serve the page over https"

page=$(curl -sS --cacert "$work/cert.pem" "https://127.0.0.1:$port/")
[[ $page == '<!doctype html><title>Moonbarr</title>' ]] || fail "the page through nginx: $page"
NODE_EXTRA_CA_CERTS=$work/cert.pem node --experimental-websocket --no-warnings \
  "$source/tests/relay/wss_client.js" "wss://127.0.0.1:$port/relay" || fail "the game over wss://"
# The relay counts the clients by the address nginx saw.
grep -q 'hosted by client [0-9]* (127\.0\.0\.1)' "$work/relay.log" || fail "$(cat "$work/relay.log")"
echo "the page over https:// and a game over wss:// through nginx"
