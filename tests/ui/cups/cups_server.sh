#!/bin/sh
# A private CUPS server for the printout tests:
#   cups_server.sh start DIR SOCKET   fresh configuration, spool and logs in DIR, listening on SOCKET
#   cups_server.sh stop DIR
# It listens on the local socket only and keeps every submitted document in DIR/spool
# (d<job id>-001). Its queues, all writing to /dev/null:
#   PDF        the default destination: takes PDF as it is, default media A5 (pdf_queue.ppd)
#   Raw        a raw queue, which names no media
#   Rejecting  does not accept jobs
#   NoCreate   its policy forbids creating jobs
#   NoSend     its policy lets a job be created but forbids sending its document
# The machine's own CUPS configuration is never read or written.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

action=$1
dir=$2
case "$dir" in
/?*) ;;
*)
    echo "DIR must be an absolute path: '$dir'" >&2
    exit 2
    ;;
esac

stop_server() {
    pidfile="$dir/run/cupsd.pid"
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
        # cupsd removes its socket and exits within a moment; give it ten seconds.
        tries=0
        while kill -0 "$pid" 2>/dev/null; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ]; then
                echo "cupsd $pid did not stop" >&2
                return 1
            fi
            sleep 0.1
        done
    fi
    rm -f "$pidfile"
}

case "$action" in
stop)
    stop_server
    exit 0
    ;;
start)
    socket=$3
    ;;
*)
    echo "usage: $0 start DIR SOCKET | stop DIR" >&2
    exit 2
    ;;
esac

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd" ]; then
    echo "cupsd not found: install the cups package" >&2
    exit 1
fi

# A server left over from an interrupted run would hold the socket.
stop_server
rm -rf "$dir"
mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/run" "$dir/log" "$(dirname "$socket")"
rm -f "$socket"

# Jobs are accepted from the local user that runs the tests; nothing is shared or browsed. Local
# clients are never refused by address, so a policy forbids an operation by naming a user that
# does not exist.
cat >"$dir/etc/cupsd.conf" <<CONF
Listen $socket
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
LogLevel info
PreserveJobHistory Yes
PreserveJobFiles Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy no-create>
  <Limit Create-Job Print-Job>
    AuthType Default
    Require user bankwright-nobody
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy no-send>
  <Limit Send-Document>
    AuthType Default
    Require user bankwright-nobody
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# Root runs cupsd with its usual unprivileged user for backends; anyone else runs it as themselves.
group=$(id -gn)
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/run
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup $group
FileDevice Yes
Printcap $dir/run/printcap
CONF

# The document is stored as submitted and then written to /dev/null, so the spool holds the
# application's own PDF.
queue() { # queue KIND NAME ACCEPTING POLICY
    cat <<CONF
<$1 $2>
Info Test queue $2
Location private test server
DeviceURI file:/dev/null
State Idle
StateTime 0
Type 4
Accepting $3
Shared No
JobSheets none none
QuotaPeriod 0
PageLimit 0
KLimit 0
OpPolicy $4
ErrorPolicy abort-job
</$1>
CONF
}
{
    queue DefaultPrinter PDF Yes default
    queue Printer Raw Yes default
    queue Printer Rejecting No default
    queue Printer NoCreate Yes no-create
    queue Printer NoSend Yes no-send
} >"$dir/etc/printers.conf"
cp "$here/pdf_queue.ppd" "$dir/etc/ppd/PDF.ppd"

# Without -f cupsd returns once it is ready to accept requests.
if ! "$cupsd" -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1; then
    echo "cupsd failed to start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    exit 1
fi

if ! CUPS_SERVER=$socket lpstat -d >"$dir/log/lpstat.out" 2>&1 ||
    ! grep -q 'destination: PDF$' "$dir/log/lpstat.out"; then
    echo "private CUPS server has no default destination PDF:" >&2
    cat "$dir/log/lpstat.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop_server
    exit 1
fi
echo "CUPS server at $socket, default destination PDF, spool $dir/spool"
