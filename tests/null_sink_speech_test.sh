#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# Runs the speech engines' test under a PulseAudio server of its own whose only output is a null
# sink: a desktop with sound that nobody hears, and no speech daemon.
set -eu
test_binary=$1
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
    --load=module-null-sink --load=module-native-protocol-unix 2>"$runtime/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$runtime"' EXIT
tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        cat "$runtime/server.log" >&2
        echo "the PulseAudio server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
# libspeechd keeps a reply of its own to the end of the process; in a build with the leak
# checker, that is not this program's leak.
printf 'leak:libspeechd.so\n' >"$runtime/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$runtime/lsan.supp"
# Flite takes an audio underrun for a failure, which a machine busy with other work can cause: a
# run that fails is tried again, twice at most.
for attempt in 1 2 3; do
    if DAYLEAF_NULL_SINK=1 QT_QPA_PLATFORM=offscreen "$test_binary" \
        --gtest_filter='QtSpeechEngine.UnderANullSink*'; then
        exit 0
    fi
    echo "attempt $attempt did not pass" >&2
done
exit 1
