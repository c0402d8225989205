#!/usr/bin/env bash
# Playing together over wss://: volmark-relay on 127.0.0.1 behind a TLS
# proxy (a few lines of Python's ssl module) whose certificate, made out to
# localhost, is signed by an authority this test makes with the openssl
# command line and that only --ca-file makes trusted. A host opens a room at
# wss://localhost, a guest joins and the lead changes each way in the menu.
# A join at the proxy's address by number (the certificate names localhost),
# a join without --ca-file and a host whose name cannot be checked are
# refused, each saying why.
#   secure_relay.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
source "$(dirname "$0")/support/together.bash"
require_tools
require_probe "$BUILD"
RELAY_PROGRAM="$BUILD/volmark-relay"
[[ -x "$RELAY_PROGRAM" ]] || fail "no relay at $RELAY_PROGRAM"
command -v openssl >/dev/null 2>&1 || fail "the openssl command is needed to make the certificates"
command -v python3 >/dev/null 2>&1 || fail "python3 is needed for the TLS proxy"

private_stage "$STAGE" 1000
HOST_DIR="$WORK_DIR/host"
mv "$GAME_DIR" "$HOST_DIR"
cp -r "$HOST_DIR" "$WORK_DIR/guest"
NORMAL="$HOST_DIR/data/normal.pal"

# The authority and the relay's certificate, for localhost only.
TLS="$WORK_DIR/tls"
mkdir "$TLS"
(
  cd "$TLS" &&
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 \
      -subj "/CN=Volmark test authority" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign" &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout relay.key -out relay.csr \
      -subj "/CN=localhost" &&
    printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >relay.ext &&
    openssl x509 -req -in relay.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out relay.pem -days 2 \
      -extfile relay.ext
) >"$WORK_DIR/openssl.log" 2>&1 || fail "could not make the certificates: $(cat "$WORK_DIR/openssl.log")"
CA="$TLS/ca.pem"

"$RELAY_PROGRAM" --port=0 >"$WORK_DIR/relay.out" 2>"$WORK_DIR/relay.err" &
stop_on_exit $!
for _ in $(seq 600); do grep -q 'rooms at' "$WORK_DIR/relay.out" && break; sleep 0.05; done
RELAY_PORT=$(sed -n 's/^volmark-relay: rooms at ws:\/\/127\.0\.0\.1:\([0-9]*\)\/$/\1/p' "$WORK_DIR/relay.out")
[[ -n "$RELAY_PORT" ]] || fail "the relay did not say where it listens: $(cat "$WORK_DIR/relay.err")"

# The TLS proxy: takes TLS on a free port of 127.0.0.1, says which, and
# passes the bytes on to the relay and back.
python3 - "$TLS/relay.pem" "$TLS/relay.key" "$RELAY_PORT" >"$WORK_DIR/proxy.out" 2>"$WORK_DIR/proxy.err" <<'PY' &
import asyncio, ssl, sys

certificate, key, relay_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)

async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (OSError, ssl.SSLError):
        pass
    finally:
        writer.close()

async def serve(reader, writer):
    try:
        relay_reader, relay_writer = await asyncio.open_connection("127.0.0.1", relay_port)
    except OSError:
        writer.close()
        return
    await asyncio.gather(pipe(reader, relay_writer), pipe(relay_reader, writer))

async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0, ssl=context)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
PY
stop_on_exit $!
for _ in $(seq 600); do [[ -s "$WORK_DIR/proxy.out" ]] && break; sleep 0.05; done
PROXY_PORT=$(head -n1 "$WORK_DIR/proxy.out")
[[ "$PROXY_PORT" =~ ^[0-9]+$ ]] || fail "the TLS proxy did not start: $(cat "$WORK_DIR/proxy.err")"
SECURE="wss://localhost:$PROXY_PORT/"

start_xvfb
stop_on_exit "$XVFB_PID"
XVFB_PID=""
REFUSED_DISPLAY="$DISPLAY"
# refused WHAT REASON OPTION...: a join that must end with status 1 and
# REASON on standard error, before any game starts; on an X server of its
# own, where a window it opens takes no other program's keys.
refused() {
  local what="$1" reason="$2" status
  shift 2
  (cd "$WORK_DIR/guest" && DISPLAY="$REFUSED_DISPLAY" timeout 30 ./volmark "$@" >"$WORK_DIR/refused.out" \
    2>"$WORK_DIR/refused.err" </dev/null)
  status=$?
  [[ $status -eq 1 ]] || fail "$what ended with status $status: $(cat "$WORK_DIR/refused.err")"
  grep -qF "$reason" "$WORK_DIR/refused.err" || fail "$what did not say '$reason': $(cat "$WORK_DIR/refused.err")"
}
refused "a join at 127.0.0.1, which the certificate does not name" \
  "cannot open a TLS connection with 127.0.0.1 port $PROXY_PORT: the relay's certificate is refused: it is not made out to 127.0.0.1" \
  --join="wss://127.0.0.1:$PROXY_PORT/#bcdf-ghjk-mnpr-stvz" --ca-file="$CA"
refused "a join that trusts only the system's authorities" \
  "cannot open a TLS connection with localhost port $PROXY_PORT: the relay's certificate is refused: no authority this machine trusts signed it" \
  --join="${SECURE}#bcdf-ghjk-mnpr-stvz"
refused "a join with a file of no certificates" "cannot read the certificates of" \
  --join="${SECURE}#bcdf-ghjk-mnpr-stvz" --ca-file="$TLS/relay.ext"
# OpenSSL cannot read an address with a zone, so no check of the name
# could be set: such a host is refused before a connection is made.
refused "a join at an IPv6 address with a zone" \
  "cannot check that the relay's certificate is made out to ::1%1" \
  --join="wss://[::1%1]:$PROXY_PORT/#bcdf-ghjk-mnpr-stvz" --ca-file="$CA"
echo "refused: a certificate for another name, one of an authority not trusted, no authority file, a host" \
  "whose name cannot be checked"

start_program host --host --relay="$SECURE" --ca-file="$CA"
wait_until 15 "the host's codes" grep -q 'to watch' "$WORK_DIR/host.out"
PLAY=$(sed -n 's/^volmark: to play, join with *volmark --join=\(.*\)$/\1/p' "$WORK_DIR/host.out")
[[ "$PLAY" == "$SECURE#"* ]] || { say_all; fail "the host gave no play code at $SECURE"; }

start_program guest --join="$PLAY" --ca-file="$CA"

wait_until 15 "the host's menu" menu_up host 1
wait_until 15 "the guest's menu" menu_up guest 1
press_until guest Down "the guest's Down on the host" menu_up host 2
press_until host Up "the host's Up on the guest" menu_up guest 1
echo "PASS: over wss:// through a TLS proxy, the lead went to the guest and back"
