# shellcheck shell=bash
# Shared by baseline and check: how the game is run for the proof, so both sides run it alike.
# Sourced, not run.

# The game's environment: nothing of the caller's (locale, language, board address, data dirs)
# leaks in. The board points at a closed port, so no run ever reaches a real or a colleague's
# board and no reply comes in at a timing-dependent frame from one.
proof_env() { # DATA_DIR -> PROOF_ENV, the env(1) arguments of a run in that data dir
    local d=$1
    PROOF_ENV=(PATH=/usr/bin:/bin "HOME=$d/home" "XDG_DATA_HOME=$d/xdg" "TMPDIR=$d/tmp" LANG=C.UTF-8
               LANGUAGE= LC_ALL=C.UTF-8 ZELMOR_BOARD_URL=http://127.0.0.1:1 SDL_AUDIODRIVER=dummy)
}

fresh_data() { # -> a new empty data dir with home/xdg/tmp/user inside
    local d
    d=$(mktemp -d "${TMPDIR:-/tmp}/zproof.XXXXXX")
    mkdir -p "$d/home" "$d/xdg" "$d/tmp" "$d/user"
    echo "$d"
}

# The performance line's memory figure (mem=...MB) is measured from the allocator and varies run
# to run; everything else the log prints is deterministic and kept.
normalise_log() { sed -E 's/mem=[0-9.]+MB/mem=?MB/g'; }
# A replay of a windowed recording runs on the real clock where its frames are not at the fixed
# step: its frames a second (FPS) and the pictures alive at a second's mark (obj=, decoded on
# threads of their own) follow the machine's load. The state itself is checked by the replay.
normalise_replay_log() { sed -E 's/mem=[0-9.]+MB/mem=?MB/g; s/^FPS [0-9]+/FPS ?/; s/obj=[0-9]+/obj=?/g'; }

AUDIT_ARGS=(--headless --fixed-fps 60 --seed 1 --quit-after 36000)
AUDIT_SWITCHES=(-- auto audit)

run_audit() { # BIN OUT_PREFIX -> OUT_PREFIX.{raw,txt,rc}
    local bin=$1 out=$2 d rc
    d=$(fresh_data)
    set +e
    proof_env "$d"
    env -i "${PROOF_ENV[@]}" "$bin" "${AUDIT_ARGS[@]}" --user-data "$d/user" "${AUDIT_SWITCHES[@]}" \
        >"$out.raw" 2>&1
    rc=$?
    set -e
    echo "$rc" >"$out.rc"
    normalise_log <"$out.raw" >"$out.txt"
    rm -rf "$d"
    return 0
}

run_replay() { # BIN ZRP OUT_PREFIX -> OUT_PREFIX.replay.{log,verdict,rc}
    local bin=$1 zrp=$2 out=$3 d rc
    d=$(fresh_data)
    set +e
    proof_env "$d"
    env -i "${PROOF_ENV[@]}" "$bin" --headless --replay "$zrp" >"$out.replay.raw" 2>"$out.replay.err"
    rc=$?
    set -e
    echo "$rc" >"$out.replay.rc"
    normalise_replay_log <"$out.replay.raw" >"$out.replay.log"
    # The verdict line names the file: keep only what follows its name.
    sed -E 's/^replay [^:]*: /replay: /' "$out.replay.err" >"$out.replay.verdict"
    rm -rf "$d" "$out.replay.raw" "$out.replay.err"
    return 0
}
