# Debian's OpenSSH server on 127.0.0.1 for the program's tests and benchmark,
# sourced by bash. The server runs as the user who runs the test, with a host
# key and an authorized key of its own made in a scratch directory, and lets
# only that user in, by that key alone; whatever the client asks, the session
# runs the program as the forced command, in a pseudo-terminal, with no
# forwarding of any kind, no agent, no X11 and no ~/.ssh/rc. No system account
# is made or changed: as root (continuous integration) the user is root, as
# anyone else it is that user, and either way only the scratch directory's
# key opens it. Root needs the privilege separation directory that Debian's
# ssh service makes at boot, /run/sshd; it is made here when missing.
#
#   start_sshd DIR PROGRAM TAG
#                            starts the server; sets sshd_port and ssh_command
#                            (an array: the client, in batch mode, that asks
#                            for a pseudo-terminal and knows the host key)
#   sshd_pid                 the listening server
#   stop_sshd                ends the server and every process of its sessions
#
# The sessions' programs carry SUDBINKA_TEST_RUN=TAG in their environment,
# so that what outlives its connection can be found (the terminal tests'
# harness ends every process with its own tag). The server is started with
# it too, but writes its title over its environment.

sshd_program=/usr/sbin/sshd

start_sshd() {
    local dir=$1 program=$2 user attempt
    sshd_tag=$3
    user=$(id -un)
    if [[ ! -x "$sshd_program" ]] || ! command -v ssh >/dev/null 2>&1; then
        echo "FAIL: the ssh tests need Debian's OpenSSH server and client" \
            "(apt-get install openssh-server openssh-client)"
        exit 1
    fi
    if [[ "$(id -u)" == 0 && ! -d /run/sshd ]]; then
        mkdir -p -m 0755 /run/sshd
    fi
    # A server that is not root cannot give a session's terminal to the
    # group tty itself; it needs /dev/pts to make new terminals that group's
    # (mounted with gid=5, as Debian's systemd does).
    if [[ "$(id -u)" != 0 ]] && ! python3 -c 'import grp, os
master, slave = os.openpty()
raise SystemExit(os.fstat(slave).st_gid != grp.getgrnam("tty").gr_gid)'; then
        echo "FAIL: this machine's /dev/pts gives a new terminal its owner's group, not tty" \
            "(mounted without gid=5), so an OpenSSH server that is not root cannot open" \
            "a session's terminal; run the ssh tests as root, or mount /dev/pts with gid=5"
        exit 1
    fi
    ssh-keygen -q -t ed25519 -N '' -C sudbinka-test-host -f "$dir/host_key"
    ssh-keygen -q -t ed25519 -N '' -C sudbinka-test-client -f "$dir/client_key"
    # The key itself allows nothing but the program in a pseudo-terminal, as
    # well as the server's configuration.
    echo "restrict,pty,command=\"exec $program\" $(cat "$dir/client_key.pub")" >"$dir/authorized_keys"
    for attempt in 1 2 3 4 5; do
        sshd_port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
        cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$sshd_port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
# The scratch directory lies in /tmp, which anyone may write to.
StrictModes no
UsePAM no
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin forced-commands-only
AllowUsers $user
PrintMotd no
PrintLastLog no
# A hundred players may connect at once.
MaxStartups 200
MaxSessions 1
LoginGraceTime 30
ClientAliveInterval 15
ClientAliveCountMax 4

Match User $user
    ForceCommand exec "$program"
    # The server runs the forced command through the user's login shell;
    # bash run by sshd reads ~/.bashrc unless it is a shell within a shell.
    SetEnv LANG=C.UTF-8 SHLVL=1 SUDBINKA_TEST_RUN=$sshd_tag
    PermitTTY yes
    DisableForwarding yes
    PermitTunnel no
    PermitUserRC no
CONFIG
        : >"$dir/sshd.log"
        SUDBINKA_TEST_RUN=$sshd_tag "$sshd_program" -D -e -f "$dir/sshd_config" 2>>"$dir/sshd.log" </dev/null &
        sshd_listener=$!
        local deadline=$((SECONDS + 20))
        until grep -q "Server listening" "$dir/sshd.log"; do
            if ! kill -0 "$sshd_listener" 2>/dev/null || ((SECONDS >= deadline)); then
                break
            fi
            sleep 0.05
        done
        if grep -q "Server listening" "$dir/sshd.log"; then
            break
        fi
        kill "$sshd_listener" 2>/dev/null || true
        wait "$sshd_listener" 2>/dev/null || true
        sshd_listener=
        # Another program may have taken the port between the pick and the bind.
        grep -q "Address already in use" "$dir/sshd.log" || break
    done
    if [[ -z "$sshd_listener" ]]; then
        echo "FAIL: the OpenSSH server did not start:"
        cat "$dir/sshd.log"
        exit 1
    fi
    echo "[127.0.0.1]:$sshd_port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
    ssh_command=(ssh -F /dev/null -i "$dir/client_key" -o IdentitiesOnly=yes
        -o UserKnownHostsFile="$dir/known_hosts" -o StrictHostKeyChecking=yes
        -o BatchMode=yes -o LogLevel=ERROR -o ControlMaster=no -o ControlPath=none
        -p "$sshd_port" -tt "$user@127.0.0.1")
}

sshd_pid() { echo "$sshd_listener"; }

# The server's processes: the listener and every descendant of it.
sshd_tree() {
    local -a queue=("$sshd_listener")
    local pid child
    while ((${#queue[@]} > 0)); do
        pid=${queue[0]}
        queue=("${queue[@]:1}")
        echo "$pid"
        for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
            queue+=("$child")
        done
    done
}

stop_sshd() {
    [[ -n "${sshd_listener:-}" ]] || return 0
    local pid
    for pid in $(sshd_tree); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait "$sshd_listener" 2>/dev/null || true
    # A session's program that left the server's tree.
    for pid in $(grep -lzxF "SUDBINKA_TEST_RUN=$sshd_tag" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${pid#/proc/}
        kill -KILL "${pid%/environ}" 2>/dev/null || true
    done
    sshd_listener=
}
