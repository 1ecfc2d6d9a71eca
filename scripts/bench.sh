#!/bin/bash
# Builds the benchmarks (Release) in build/bench, makes the recordings they
# play in build/bench/material, runs every measurement on our player and,
# where mpv (and ffplay) can do the same work, on them, and prints a table of
# figures: the audio layer first, then the whole program (its main window
# under Xvfb). Needs ffmpeg, mpv and xvfb-run; no sound card: every player
# runs against an output that plays nowhere. With pulseaudio and pacat, and
# with pipewire-pulse and wireplumber, the whole program plays through its
# real sound device code into a private server's pipe sink, PulseAudio and
# PipeWire in turn, whose recording is held against the source. Slower and
# faster listening (section 8) needs espeak-ng too, for its speech.
#
# The material is made once and kept; delete build/bench/material to remake it.
# BENCH_ROUNDS (3) and BENCH_SECONDS (15) set how often and how long the CPU
# and memory runs play; BENCH_IDLE_SECONDS (60) how long the idle window stays
# open; BENCH_PRESSES (10) how often each player is pressed into its loop and
# out again while a listener's recording is kept. Section 8 has its own:
# BENCH_STRETCH_ROUNDS (BENCH_ROUNDS) runs of BENCH_STRETCH_SECONDS (5) at
# each speed, BENCH_STRETCH_PRESSES (5) presses a run through each of
# BENCH_STRETCH_SERVERS (the first server installed; "pulseaudio pipewire"
# for both), about 7 minutes with the defaults. BENCH_SECTIONS runs
# only the sections it lists (BENCH_SECTIONS=8, BENCH_SECTIONS="1 7"); by
# default all of them run. The logs of every run stay in build/bench/results.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/bench
material=$build/material
results=$build/results
bin=$build/bench
rounds=${BENCH_ROUNDS:-3}
long_s=${BENCH_SECONDS:-15}
idle_s=${BENCH_IDLE_SECONDS:-60}
short_s=2

# Whether section $1 is to run: all of them unless BENCH_SECTIONS lists some ("8", "1 7").
wanted() { [ -z "${BENCH_SECTIONS:-}" ] || [[ " ${BENCH_SECTIONS//,/ } " == *" $1 "* ]]; }

tools="ffmpeg mpv xvfb-run"
if wanted 8; then tools="$tools espeak-ng"; fi
for tool in $tools; do
  command -v $tool >/dev/null || { echo "bench.sh: $tool is missing" >&2; exit 1; }
done

echo "== building (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target loop_accuracy seek_latency mpv_seek_latency open_latency \
  playback_load position_accuracy process_usage stamped_exec window_startup repeat_latency \
  window_playback window_idle device_repeat device_list with_sound_server stretch_pitch >/dev/null

# White noise, a channel from each of two fixed seeds: every stretch of it is
# unique, so each played sample can be located in the source.
noise() { # seconds seed-left seed-right
  echo "anoisesrc=r=44100:a=0.3:c=white:seed=$2:d=$1[l];anoisesrc=r=44100:a=0.3:c=white:seed=$3:d=$1[r];[l][r]join=inputs=2:channel_layout=stereo"
}
ff="ffmpeg -hide_banner -loglevel error -y"
if [ ! -f "$material/ready" ]; then
  echo "== making the material in $material (the 60-minute mp3 takes about half a minute)"
  rm -rf "$material"
  mkdir -p "$material"
  $ff -filter_complex "$(noise 60 11 12)" -c:a pcm_s16le "$material/noise.wav"
  $ff -i "$material/noise.wav" -c:a libmp3lame -b:a 128k "$material/noise.mp3"
  $ff -i "$material/noise.wav" -ar 8000 -ac 1 -c:a real_144 -f rm "$material/noise.ra"
  # lame's fastest mode halves the encoding time; decoding its frames costs as much as the default's.
  $ff -filter_complex "$(noise 3600 21 22)" -c:a libmp3lame -b:a 128k -compression_level 9 "$material/long.mp3"
  touch "$material/ready"
fi
# For slower listening: a few sentences of a lesson spoken by espeak-ng, said
# over and over to 60 s at 44.1 kHz (mono, as spoken, and the 128 kbps stereo
# mp3 of it that the whole program plays), and a steady 440 Hz tone.
if wanted 8 && [ ! -f "$material/speech.mp3" ]; then
  echo "== making the speech and the tone in $material"
  espeak-ng -v en-us -s 150 -w "$material/speech_once.wav" "Good morning. My name is Li Hua, and I am a student \
at the university. Could you tell me the way to the library, please? I usually get up at seven o'clock and have \
breakfast with my family. The weather was fine yesterday, so we went for a walk in the park. If I had more time, \
I would read more English books."
  $ff -stream_loop -1 -i "$material/speech_once.wav" -t 60 -ar 44100 -ac 1 -c:a pcm_s16le "$material/speech.wav"
  $ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 -c:a pcm_s16le "$material/tone440.wav"
  rm "$material/speech_once.wav"
  $ff -i "$material/speech.wav" -ac 2 -c:a libmp3lame -b:a 128k "$material/speech.mp3"
fi
rm -rf "$results"
mkdir -p "$results"

# --- helpers ------------------------------------------------------------------
# The value of NAME on the "summary" line of a log.
field() { grep '^summary' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
# Numbers on stdin -> "median (min..max)" with $1 decimals.
spread() {
  sort -g | awk -v d="$1" '{ v[NR] = $1 }
    END { if (!NR) { print "n/a"; exit }
          m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.*f (%.*f..%.*f)", d, m, d, v[1], d, v[NR] }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
rows=()
row() { rows+=("$(printf '| %s | %s | %s | %s | %s |' "$@")"); }
# The value of NAME in a line of "name=value" words.
get() { echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
# Several lines of "name=value" words (the summary lines of a log) -> the values of NAME, one a line.
values() { grep -o "\<$1=[^ ]*" "$2" | cut -d= -f2; }
# Qt wants a private runtime folder.
scratch=$(mktemp -d)
export XDG_RUNTIME_DIR=$scratch/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$scratch"' EXIT
# The sound servers installed, for the measurements through a real sound device.
servers=""
command -v pulseaudio >/dev/null && command -v pacat >/dev/null && servers="pulseaudio"
command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null && servers="$servers pipewire"

# --- 1. loop passes -------------------------------------------------------------
if wanted 1; then
  echo "== 1. loop passes"
  from_ms=12345
  to_ms=14846
  passes=10
  mpv_pcm() { # rate channels output.wav mpv-arguments...
    local rate=$1 layout=$2 out=$3
    shift 3
    mpv --no-config --really-quiet --no-video --ao=pcm --audio-format=s16 --audio-samplerate="$rate" \
      --audio-channels="$layout" --ao-pcm-file="$out" "$@" || true
  }
  secs() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
  loop_text() { # log
    if [ "$(field found "$1" | cut -d/ -f1)" != "$passes" ]; then
      echo "found $(field found "$1") passes"
      return
    fi
    echo "first $(field first "$1"), last $(field last "$1"), $(field extra_max_ms "$1") ms before ($(field silent_max_ms "$1") ms silent), identical $(field identical "$1")"
  }
  for kind in wav mp3 ra; do
    src=$material/noise.$kind
    if [ $kind = ra ]; then rate=8000 layout=mono reference=""; else rate=44100 layout=stereo reference=$material/noise.wav; fi
    ours=$results/loop_ours_$kind.txt
    theirs=$results/loop_mpv_$kind.txt
    "$bin/loop_accuracy" play "$src" $from_ms $to_ms $passes $reference >"$ours"
    mpv_pcm $rate $layout "$results/mpv_straight_$kind.wav" "$src"
    mpv_pcm $rate $layout "$results/mpv_loop_$kind.wav" --start="$(secs $from_ms)" --ab-loop-a="$(secs $from_ms)" \
      --ab-loop-b="$(secs $to_ms)" --ab-loop-count=$((passes - 1)) --end="$(secs $to_ms)" "$src"
    if "$bin/loop_accuracy" check "$results/mpv_loop_$kind.wav" "$results/mpv_straight_$kind.wav" \
        $from_ms $to_ms $passes $reference >"$theirs" 2>&1; then
      mpv_text=$(loop_text "$theirs")
    else
      mpv_text="no loop written ($(tail -1 "$theirs"))"
    fi
    row "loop $passes x $from_ms..$to_ms ms, $kind" "$(loop_text "$ours")" "$mpv_text" "" "first/last +0, bit-identical"
    rm -f "$results"/mpv_*_$kind.wav
  done
  # Where the straight decodes of the mp3 sit against the wav they were made from.
  timeline() { head -1 "$1" | sed 's/.*vs source: //; s/offset=\([^ ]*\) length=\([^ ]*\).*/offset \1 frames, length \2 frames/'; }
  row "mp3 straight decode against the wav" "$(timeline "$results/loop_ours_mp3.txt")" \
    "$(timeline "$results/loop_mpv_mp3.txt")" "" "offset +0, length +0"
fi

# --- 2. seek while playing -----------------------------------------------------------
if wanted 2; then
  echo "== 2. seek while playing (60-minute mp3, 20 targets)"
  "$bin/seek_latency" "$material/long.mp3" 20 2024 >"$results/seek_ours.txt"
  # shellcheck disable=SC2046
  "$bin/mpv_seek_latency" "$material/long.mp3" $(sed -n 's/^targets=//p' "$results/seek_ours.txt") >"$results/seek_mpv.txt"
  om=$(field median_ms "$results/seek_ours.txt"); ow=$(field worst_ms "$results/seek_ours.txt")
  mm=$(field median_ms "$results/seek_mpv.txt"); mw=$(field worst_ms "$results/seek_mpv.txt")
  row "seek to first correct frame, median ms" "$om ($(field correct "$results/seek_ours.txt") correct)" "$mm (to playback-restart)" \
    "$(ratio "$om" "$mm")" "<= 1"
  row "seek to first correct frame, worst ms" "$ow" "$mw" "$(ratio "$ow" "$mw")" "<= 20"
fi

# --- 3. open to first frame ---------------------------------------------------------
if wanted 3; then
  echo "== 3. open to first frame"
  open_row() { # label recording position-ms
    local log=$results/open_$(basename "$2")_$3.txt
    "$bin/open_latency" "$2" "$3" 9 >"$log"
    row "$1" "$(field median_ms "$log") ($(field min_ms "$log")..$(field max_ms "$log")); length exact after $(field length_exact_ms "$log")" \
      "" "" "<= 10, flat in position"
  }
  open_row "open to first frame at 0:00, 60-minute mp3, ms" "$material/long.mp3" 0
  open_row "open to first frame at 59:00, 60-minute mp3, ms" "$material/long.mp3" 3540000
  open_row "open to first frame at 0:30, wav, ms" "$material/noise.wav" 30000
  open_row "open to first frame at 0:30, RealAudio, ms" "$material/noise.ra" 30000
fi

# --- 4 and 5. CPU time and peak memory --------------------------------------------------
if wanted 4 || wanted 5; then
  echo "== 4, 5. CPU and memory: $rounds rounds of ${short_s} s and ${long_s} s plays per player"
  players="ours mpv"
  command -v ffplay >/dev/null && players="$players ffplay"
  usage() { # player recording seconds -> the usage line of one run
    case $1 in
      ours) set -- "$bin/playback_load" "$2" "$3" ;;
      mpv) set -- mpv --no-config --really-quiet --no-video --ao=null --length="$3" "$2" ;;
      ffplay) set -- env SDL_AUDIODRIVER=dummy ffplay -hide_banner -loglevel error -nodisp -autoexit -t "$3" "$2" ;;
    esac
    "$bin/process_usage" "$@" 2>/dev/null | tail -1
  }
  for round in $(seq "$rounds"); do
    for p in $players; do
      short=$(usage "$p" "$material/long.mp3" $short_s)
      long=$(usage "$p" "$material/long.mp3" "$long_s")
      # CPU per minute of playing, start-up removed: the difference of the two runs over their difference in time.
      awk -v c1="$(get cpu_s "$long")" -v c0="$(get cpu_s "$short")" -v w1="$(get wall_s "$long")" \
        -v w0="$(get wall_s "$short")" 'BEGIN { printf "%.4f\n", (c1 - c0) / (w1 - w0) * 60 }' >>"$results/cpu_$p.txt"
      echo "$long" | tr ' ' '\n' | sed -n 's/^maxrss_kb=//p' >>"$results/rss_long_$p.txt"
      if [ "$round" = 1 ]; then
        usage "$p" "$material/noise.mp3" "$long_s" | tr ' ' '\n' | sed -n 's/^maxrss_kb=//p' >>"$results/rss_short_$p.txt"
      fi
      echo "round $round $p: $short | $long" >>"$results/cpu_runs.txt"
    done
  done
  cpu_ours=$(median <"$results/cpu_ours.txt")
  cpu_mpv=$(median <"$results/cpu_mpv.txt")
  ff_cpu="" ff_rss1="" ff_rss60=""
  if [[ $players == *ffplay* ]]; then
    ff_cpu="; ffplay $(spread 3 <"$results/cpu_ffplay.txt")"
    ff_rss1="; ffplay $(awk '{ printf "%.1f", $1 / 1024 }' "$results/rss_short_ffplay.txt")"
    ff_rss60="; ffplay $(awk '{ print $1 / 1024 }' "$results/rss_long_ffplay.txt" | spread 1)"
  fi
  row "CPU s per minute of 128 kbps mp3 playing" "$(spread 3 <"$results/cpu_ours.txt")" \
    "$(spread 3 <"$results/cpu_mpv.txt")$ff_cpu" "$(ratio "$cpu_ours" "$cpu_mpv")" "<= 0.6"
  rss() { awk '{ print $1 / 1024 }' "$results/rss_$1_$2.txt" | spread 1; }
  row "peak RSS playing the 1-minute mp3, MB" "$(rss short ours)" "$(rss short mpv)$ff_rss1" \
    "$(ratio "$(median <"$results/rss_short_ours.txt")" "$(median <"$results/rss_short_mpv.txt")")" "flat in length"
  row "peak RSS playing the 60-minute mp3, MB" "$(rss long ours)" "$(rss long mpv)$ff_rss60" \
    "$(ratio "$(median <"$results/rss_long_ours.txt")" "$(median <"$results/rss_long_mpv.txt")")" "flat in length"
fi

# --- 6. position accuracy ----------------------------------------------------------------
if wanted 6; then
  echo "== 6. position accuracy (10 s)"
  "$bin/position_accuracy" "$material/noise.mp3" 10 >"$results/position.txt"
  row "position minus frames heard, ms: median / worst of abs" \
    "$(field median_abs_ms "$results/position.txt") / $(field worst_abs_ms "$results/position.txt") ($(field samples "$results/position.txt") samples, $(field signed_min_ms "$results/position.txt")..$(field signed_max_ms "$results/position.txt") signed)" \
    "" "" "<= 10"
fi

# --- 7. the whole program ----------------------------------------------------------------
if wanted 7; then
  # The main window built as rivazezi builds it, on an X server of its own (Xvfb, no window manager).
  echo "== 7. the whole program under Xvfb: start-up, space to loop, CPU and memory"
  row "**whole program**" "" "" "" ""

  # Start-up: from exec (stamped by stamped_exec) to the window's first paint,
  # and the whole process from fork to exit right after that paint, one run
  # not counted first.
  startup=$results/startup.txt
  xvfb-run -a sh -c 'bin=$1; "$bin/window_startup" >/dev/null
    for run in 1 2 3 4 5 6 7 8 9 10; do "$bin/process_usage" "$bin/stamped_exec" "$bin/window_startup"; done' \
    sh "$bin" >"$startup" 2>"$results/startup_errors.txt" || true
  row "start-up to the window's first paint, ms" "$(values paint_ms "$startup" | spread 1) ($(values paint_ms "$startup" | wc -l) runs)" \
    "" "" "<= 250"
  row "start-up, whole process to exit after the first paint, ms" \
    "$(values wall_s "$startup" | awk '{ print $1 * 1000 }' | spread 0); peak RSS $(values maxrss_kb "$startup" | awk '{ print $1 / 1024 }' | spread 1) MB" \
    "" "" ""

  # Space to the loop: ten presses into the loop and out again on the wave
  # device, through an output that consumes in real time; a pass starts as the
  # output drops what it held. (The stream player's passes follow each other
  # in one output without a drop; its press to the loop is measured as heard
  # through the sound servers below.)
  for kind in wav; do
    log=$results/repeat_$kind.txt
    xvfb-run -a "$bin/repeat_latency" "$material/noise.$kind" 10 >"$log" 2>"$results/repeat_${kind}_errors.txt" || true
    if [ -z "$(field press_median_ms "$log")" ]; then
      row "space to the first looped frame, $kind" "failed: $(tail -1 "$results/repeat_${kind}_errors.txt")" "" "" ""
      continue
    fi
    if [ $kind = wav ]; then side="wave device"; tick=600; else side="stream player"; tick=20; fi
    row "space to the first looped frame, $kind ($side), ms: median / worst" \
      "$(field press_median_ms "$log") / $(field press_worst_ms "$log") (out of the loop: $(field leave_median_ms "$log") / $(field leave_worst_ms "$log"); first frames right $(field correct "$log"))" \
      "" "" ""
    row "end of a pass to the next pass, $kind, ms: median / worst" \
      "$(field turn_median_ms "$log") / $(field turn_worst_ms "$log") ($(field turns "$log") turns; past the end $(field past_median_ms "$log") / $(field past_worst_ms "$log"), silent $(field silent_median_ms "$log") / $(field silent_worst_ms "$log"))" \
      "" "" "repeat tick $tick ms"
  done

  # The whole program as a listener hears it, through each kind of sound
  # server a desktop runs: PulseAudio itself, and PipeWire with its PulseAudio
  # server. Each measurement starts a private server of its own whose pipe sink
  # plays in real time (the tests' SoundServer, VOREL_SOUND_SERVER); mpv plays
  # the same material on the same kind of server (--ao=pulse, s16 44100 stereo).
  presses=${BENCH_PRESSES:-10}
  heard() { # server player kind what -> the cells of one measurement, or why there are none
    local log=$results/heard_${1}_${2}_$3.txt
    if [ -z "$(field enter_median_ms "$log")" ]; then echo "failed: $(tail -1 "$results/heard_${1}_${2}_${3}_errors.txt")"; return; fi
    case $4 in
      enter) echo "$(field enter_median_ms "$log") ($(field enter_min_ms "$log")..$(field enter_worst_ms "$log")); first exact sample $(field offset_median_ms "$log") ms into the pass (worst $(field offset_max_ms "$log")), heard after $(field correct_median_ms "$log") / $(field correct_worst_ms "$log"); $(field missed "$log") of $(field presses "$log") missed" ;;
      seam) echo "silence $(field gap_median_ms "$log") ($(field gap_min_ms "$log")..$(field gap_worst_ms "$log")); last exact sample to the next $(field broken_median_ms "$log") / $(field broken_worst_ms "$log"); past the mark $(field past_median_ms "$log") ($(field past_min_ms "$log")..$(field past_worst_ms "$log")); $(field seams "$log") seams" ;;
      mark) echo "$(field mark_median_ms "$log") ($(field mark_min_ms "$log")..$(field mark_max_ms "$log")); worst of abs $(field mark_abs_worst_ms "$log"); $(field faults "$log") faults" ;;
    esac
  }
  listed() { # server player kind -> the list's silences, or why there are none
    local log=$results/list_${1}_${2}_$3.txt
    if [ -z "$(field gap_median_ms "$log")" ]; then echo "failed: $(tail -1 "$results/list_${1}_${2}_${3}_errors.txt")"; return; fi
    echo "$(field gap_median_ms "$log") ($(field gap_min_ms "$log")..$(field gap_worst_ms "$log")); $(field whole "$log") of $(field rounds "$log") lists heard whole"
  }
  whole_usage() { # server player recording seconds [mode] -> the usage line of one run
    local log=$results/whole_runs_$1.txt
    echo "$2, $(basename "$3"), $4 s ${5:-}:" >>"$log"
    case $2 in
      ours) VOREL_SOUND_SERVER=$1 xvfb-run -a "$bin/with_sound_server" "$bin/process_usage" "$bin/window_playback" "$3" "$4" "${5:-device}" ;;
      mpv) VOREL_SOUND_SERVER=$1 "$bin/with_sound_server" "$bin/process_usage" mpv --no-config --really-quiet --no-video --ao=pulse --length="$4" "$3" ;;
    esac >>"$log" 2>&1 || true
    tail -1 "$log"
  }
  for server in $servers; do
    if [ $server = pipewire ]; then name="PipeWire"; else name="PulseAudio"; fi
    echo "== 7. through $name: the repeat heard, lists, CPU and memory"
    row "**through $name**" "" "" "" ""
    for kind in wav mp3; do
      for p in ours mpv; do
        VOREL_SOUND_SERVER=$server xvfb-run -a "$bin/device_repeat" $p $kind "$presses" >"$results/heard_${server}_${p}_$kind.txt" \
          2>"$results/heard_${server}_${p}_${kind}_errors.txt" || true
        VOREL_SOUND_SERVER=$server xvfb-run -a "$bin/device_list" $p $kind 5 >"$results/list_${server}_${p}_$kind.txt" \
          2>"$results/list_${server}_${p}_${kind}_errors.txt" || true
      done
      row "space to the first looped sample heard, $kind, ms" "$(heard $server ours $kind enter)" "$(heard $server mpv $kind enter) (ab-loop)" "" "<= 20"
      row "seam between passes heard, $kind, ms" "$(heard $server ours $kind seam)" "$(heard $server mpv $kind seam)" "" ""
      row "mark minus the sample heard at the press, $kind, ms" "$(heard $server ours $kind mark)" "$(heard $server mpv $kind mark) (B from its ab-loop command)" "" "<= 10"
      row "silence between the entries of a list of three, $kind, ms" "$(listed $server ours $kind)" "$(listed $server mpv $kind) (playlist)" "" "<= 20"
    done
    for round in $(seq "$rounds"); do
      for p in ours mpv; do
        short=$(whole_usage $server $p "$material/long.mp3" $short_s)
        long=$(whole_usage $server $p "$material/long.mp3" "$long_s")
        if [ "$(get status "$short")" = 0 ] && [ "$(get status "$long")" = 0 ]; then
          awk -v c1="$(get cpu_s "$long")" -v c0="$(get cpu_s "$short")" -v w1="$(get wall_s "$long")" \
            -v w0="$(get wall_s "$short")" 'BEGIN { printf "%.4f\n", (c1 - c0) / (w1 - w0) * 60 }' >>"$results/whole_cpu_${server}_$p.txt"
          get maxrss_kb "$long" >>"$results/whole_rss_long_${server}_$p.txt"
        fi
        if [ "$round" = 1 ]; then
          short1=$(whole_usage $server $p "$material/noise.mp3" "$long_s")
          [ "$(get status "$short1")" != 0 ] || get maxrss_kb "$short1" >>"$results/whole_rss_short_${server}_$p.txt"
        fi
      done
      # Paused a second in: what the paused window costs, start-up removed the same way.
      short=$(whole_usage $server ours "$material/long.mp3" $short_s paused)
      long=$(whole_usage $server ours "$material/long.mp3" "$long_s" paused)
      if [ "$(get status "$short")" = 0 ] && [ "$(get status "$long")" = 0 ]; then
        awk -v c1="$(get cpu_s "$long")" -v c0="$(get cpu_s "$short")" -v w1="$(get wall_s "$long")" \
          -v w0="$(get wall_s "$short")" 'BEGIN { printf "%.4f\n", (c1 - c0) / (w1 - w0) * 60 }' >>"$results/whole_paused_${server}_ours.txt"
      fi
    done
    touch "$results"/whole_{cpu,rss_long,rss_short}_${server}_{ours,mpv}.txt "$results/whole_paused_${server}_ours.txt"
    whole_spread() { awk -v s="$2" '{ print $1 / s }' "$results/whole_$1.txt" | spread "$3"; }
    whole_ratio() { ratio "$(median <"$results/whole_$1_${server}_ours.txt")" "$(median <"$results/whole_$1_${server}_mpv.txt")"; }
    row "CPU s per minute of 128 kbps mp3 playing" "$(whole_spread cpu_${server}_ours 1 3)" \
      "$(whole_spread cpu_${server}_mpv 1 3)" "$(whole_ratio cpu)" "<= 0.3"
    row "CPU s per minute paused" "$(whole_spread paused_${server}_ours 1 4)" "" "" ""
    row "peak RSS playing the 1-minute mp3, MB" "$(whole_spread rss_short_${server}_ours 1024 1)" "$(whole_spread rss_short_${server}_mpv 1024 1)" \
      "$(whole_ratio rss_short)" "flat in length"
    row "peak RSS playing the 60-minute mp3, MB" "$(whole_spread rss_long_${server}_ours 1024 1)" "$(whole_spread rss_long_${server}_mpv 1024 1)" \
      "$(whole_ratio rss_long)" "flat in length"
  done

  # Idle: the window shown, nothing opened. window_idle counts the CPU time
  # from a second after the first paint to the end itself, so that no start-up
  # is in the figure.
  idle=$results/idle.txt
  for round in $(seq "$rounds"); do
    xvfb-run -a "$bin/process_usage" "$bin/window_idle" "$idle_s" >>"$idle" 2>>"$results/idle_errors.txt" || true
  done
  row "CPU per minute idle, window open" \
    "$(values cpu_s_per_min "$idle" | spread 4) ($(values cpu_s_per_min "$idle" | wc -l) runs of $idle_s s)" "" "" "<= 0.05 s"
fi

# --- 8. slower and faster listening ---------------------------------------------------------
# The pitch kept, through the stretcher's two engines: the faster (R2, the
# default) and the finer (R3, VOREL_TIME_STRETCH=finer), at 0.50, 0.75 and
# 1.25 of the recording's speed, against the same program at 1.00 (the
# stretcher out of the path) and FFmpeg's atempo filter. The whole program
# plays speech and the white noise, both 128 kbps stereo mp3, through a
# private sound server (the first installed), BENCH_STRETCH_ROUNDS
# (BENCH_ROUNDS) runs of BENCH_STRETCH_SECONDS (5) each; window_playback
# counts its CPU time from a second in. The press into the loop at 0.75,
# and at 1.00 beside it, is heard through each of BENCH_STRETCH_SERVERS (the
# same server by default), BENCH_STRETCH_PRESSES (5) presses a run
# (device_repeat: the passes are stretched there as the program stretches
# them and found in the sink's recording, the first pass of each press by
# likeness). The pitch is that
# of a steady 440 Hz tone played through the wave device into a capture
# (stretch_pitch), measured in 200 ms windows.
stretch_rows=()
stretch_row() { stretch_rows+=("$(printf '| %s | %s | %s | %s | %s | %s |' "$@")"); }
if wanted 8; then
  echo "== 8. slower and faster listening: CPU, memory and pitch at each speed, the press into the loop at 0.75"
  stretch_rounds=${BENCH_STRETCH_ROUNDS:-$rounds}
  stretch_s=${BENCH_STRETCH_SECONDS:-5}
  stretch_presses=${BENCH_STRETCH_PRESSES:-5}
  speeds="50 75 125"
  engines="faster finer"
  engine_name() { if [ "$1" = finer ]; then echo "finer (R3)"; else echo "faster (R2)"; fi; }
  speed_text() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }
  server_name() { if [ "$1" = pipewire ]; then echo "PipeWire"; elif [ -n "$1" ]; then echo "PulseAudio"; else echo "no sound server"; fi; }
  read -r cpu_server _ <<<"$servers" || true
  stretch_servers=${BENCH_STRETCH_SERVERS:-$cpu_server}

  # The whole program: one run -> its settled CPU per minute and its peak RSS, under a name for its speed and engine.
  stretch_usage() { # material speed engine name
    local out
    out=$(VOREL_TIME_STRETCH=$3 VOREL_SOUND_SERVER=$cpu_server xvfb-run -a "$bin/with_sound_server" "$bin/process_usage" \
      "$bin/window_playback" "$material/$1.mp3" "$stretch_s" device "$2" 2>&1) || true
    printf '%s at %s, %s:\n%s\n' "$1" "$2" "$3" "$out" >>"$results/stretch_runs.txt"
    [ "$(get status "$(echo "$out" | tail -1)")" = 0 ] || return 0
    echo "$out" | grep -o 'cpu_s_per_min=[^ ]*' | cut -d= -f2 >>"$results/stretch_cpu_$1_$4.txt"
    get maxrss_kb "$(echo "$out" | tail -1)" >>"$results/stretch_rss_$1_$4.txt"
  }
  # FFmpeg's atempo through the whole recording: CPU per minute of what it puts out, decoding included.
  atempo_usage() { # material speed name
    local filter=anull line
    [ "$2" = 100 ] || filter=atempo=$(speed_text "$2")
    line=$("$bin/process_usage" ffmpeg -nostdin -hide_banner -loglevel error -i "$material/$1.mp3" -af "$filter" -f null - | tail -1)
    [ "$(get status "$line")" = 0 ] || return 0
    awk -v c="$(get cpu_s "$line")" -v s="$2" -v d="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$material/$1.mp3")" \
      'BEGIN { printf "%.4f\n", c / (d * 100 / s / 60) }' >>"$results/stretch_cpu_$1_$3.txt"
  }
  for round in $(seq "$stretch_rounds"); do
    for m in speech noise; do
      if [ -n "$cpu_server" ]; then
        stretch_usage $m 100 faster base
        for e in $engines; do
          for s in $speeds; do stretch_usage $m "$s" "$e" "${e}_$s"; done
        done
      fi
      for s in 100 $speeds; do atempo_usage $m "$s" "atempo_$s"; done
    done
  done

  # The pitch of the tone at each speed, ours and atempo's.
  pitch() { # log -> median (min..max) cents
    [ -n "$(field cents_median "$1")" ] || { echo "failed: $(tail -1 "$1")"; return; }
    echo "$(field cents_median "$1") ($(field cents_min "$1")..$(field cents_max "$1"))"
  }
  "$bin/stretch_pitch" 440 "$material/tone440.wav" 100 >"$results/pitch_base.txt" 2>&1 || true
  for s in $speeds; do
    for e in $engines; do
      VOREL_TIME_STRETCH=$e "$bin/stretch_pitch" 440 "$material/tone440.wav" "$s" >"$results/pitch_${e}_$s.txt" 2>&1 || true
    done
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$material/tone440.wav" -af "atempo=$(speed_text "$s")" \
      -c:a pcm_s16le "$results/tone440_atempo_$s.wav"
    "$bin/stretch_pitch" 440 "$results/tone440_atempo_$s.wav" >"$results/pitch_atempo_$s.txt" 2>&1 || true
  done

  # The table: a line for each speed and engine.
  cpu_of() { [ -s "$results/stretch_cpu_$1_$2.txt" ] && spread 2 <"$results/stretch_cpu_$1_$2.txt" || echo "n/a"; }
  rss_of() { [ -s "$results/stretch_rss_$1_$2.txt" ] && awk '{ print $1 / 1024 }' "$results/stretch_rss_$1_$2.txt" | spread 1 || echo "n/a"; }
  over() { # material name base-name -> the median's excess over the base's median
    [ -s "$results/stretch_cpu_$1_$2.txt" ] && [ -s "$results/stretch_cpu_$1_$3.txt" ] || { echo "n/a"; return; }
    awk -v a="$(median <"$results/stretch_cpu_$1_$2.txt")" -v b="$(median <"$results/stretch_cpu_$1_$3.txt")" 'BEGIN { printf "%+.2f", a - b }'
  }
  stretch_row "1.00" "ours, the stretcher out of the path" "$(cpu_of speech base) / $(cpu_of noise base)" "" \
    "$(rss_of speech base) / $(rss_of noise base)" "$(pitch "$results/pitch_base.txt")"
  for e in $engines; do
    for s in $speeds; do
      stretch_row "$(speed_text "$s")" "ours, $(engine_name "$e")" "$(cpu_of speech "${e}_$s") / $(cpu_of noise "${e}_$s")" \
        "$(over speech "${e}_$s" base) / $(over noise "${e}_$s" base)" \
        "$(rss_of speech "${e}_$s") / $(rss_of noise "${e}_$s")" "$(pitch "$results/pitch_${e}_$s.txt")"
    done
  done
  stretch_row "1.00" "FFmpeg anull (decoding alone)" "$(cpu_of speech atempo_100) / $(cpu_of noise atempo_100)" "" "" ""
  for s in $speeds; do
    stretch_row "$(speed_text "$s")" "FFmpeg atempo" "$(cpu_of speech "atempo_$s") / $(cpu_of noise "atempo_$s")" \
      "$(over speech "atempo_$s" atempo_100) / $(over noise "atempo_$s" atempo_100)" "" "$(pitch "$results/pitch_atempo_$s.txt")"
  done
  # The goal: at 0.75, no more than 1.5 s a minute above the same program at 1.00.
  stretch_goal=""
  for e in $engines; do
    met=""
    for m in speech noise; do
      awk -v x="$(over $m "${e}_75" base)" 'BEGIN { exit !(x != "n/a" && x <= 1.5) }' && met="$met $m"
    done
    stretch_goal="$stretch_goal $(engine_name "$e"): $(over speech "${e}_75" base) / $(over noise "${e}_75" base) s, met on${met:- neither recording};"
  done

  # The press into the loop at 0.75, heard, and at 1.00 on the same server
  # beside it. Sound broken off and taken up again (a silence after which
  # it goes on exactly where it stopped) is counted in all that is found exactly.
  for server in $stretch_servers; do
    name=$(server_name "$server")
    for kind in wav mp3; do
      for e in base $engines; do
        log=$results/stretch_heard_${server}_${e}_$kind.txt
        if [ $e = base ]; then speed=100 label="1.00"; else speed=75 label="0.75, $(engine_name "$e")"; fi
        VOREL_TIME_STRETCH=$e VOREL_SOUND_SERVER=$server xvfb-run -a "$bin/device_repeat" ours $kind "$stretch_presses" $speed \
          >"$log" 2>"${log%.txt}_errors.txt" || true
        if [ -z "$(field enter_median_ms "$log")" ]; then
          cells="failed: $(tail -1 "${log%.txt}_errors.txt")"
        else
          cells="$(field enter_median_ms "$log") ($(field enter_min_ms "$log")..$(field enter_worst_ms "$log")); $(field missed "$log") of $(field presses "$log") missed"
          [ $e = base ] || cells="$cells; likeness to the pass stretched afresh $(field likeness_min "$log") or more"
          cells="$cells; sound broken off and taken up again $(field holes "$log") times"
        fi
        row "space to the first looped sample heard at $label, $kind, through $name, ms" "$cells" "" "" "<= 30"
      done
    done
  done
fi

if [ ${#rows[@]} -gt 0 ]; then
  echo
  echo "| measurement | ours: median (min..max) | mpv | ours/mpv | goal |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
fi
if [ ${#stretch_rows[@]} -gt 0 ]; then
  echo
  echo "Slower and faster listening: CPU s per minute of the whole program playing through $(server_name "$cpu_server") ($stretch_rounds runs of $stretch_s s, counted from a second in; FFmpeg: per minute of its output, decoding included), its peak RSS, and the pitch of a 440 Hz tone (200 ms windows); speech / white noise, 128 kbps stereo mp3."
  echo
  echo "| speed | player | CPU s per minute: speech / noise | over 1.00 | peak RSS MB: speech / noise | pitch of 440 Hz, cents |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${stretch_rows[@]}"
  echo
  echo "CPU at 0.75 over 1.00, speech / noise (the goal: at most 1.5 s):${stretch_goal%;}."
fi
echo
echo "Logs of every run: $results"
