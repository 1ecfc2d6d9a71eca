#!/bin/bash
# Builds the audio layer's benchmarks (Release) in build/bench, makes the
# recordings they play in build/bench/material, runs every measurement on our
# player and, where mpv (and ffplay) can do the same work, on them, and prints
# a table of figures. Needs ffmpeg and mpv; no sound card: every player runs
# against an output that plays nowhere.
#
# The material is made once and kept; delete build/bench/material to remake it.
# BENCH_ROUNDS (3) and BENCH_SECONDS (15) set how often and how long the CPU
# and memory runs play. The logs of every run stay in build/bench/results.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/bench
material=$build/material
results=$build/results
bin=$build/bench
rounds=${BENCH_ROUNDS:-3}
long_s=${BENCH_SECONDS:-15}
short_s=2

for tool in ffmpeg mpv; do
  command -v $tool >/dev/null || { echo "bench.sh: $tool is missing" >&2; exit 1; }
done

echo "== building (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target loop_accuracy seek_latency mpv_seek_latency open_latency \
  playback_load position_accuracy process_usage >/dev/null

# White noise, a channel from each of two fixed seeds: every stretch of it is
# unique, so each played sample can be located in the source.
noise() { # seconds seed-left seed-right
  echo "anoisesrc=r=44100:a=0.3:c=white:seed=$2:d=$1[l];anoisesrc=r=44100:a=0.3:c=white:seed=$3:d=$1[r];[l][r]join=inputs=2:channel_layout=stereo"
}
if [ ! -f "$material/ready" ]; then
  echo "== making the material in $material (the 60-minute mp3 takes about half a minute)"
  rm -rf "$material"
  mkdir -p "$material"
  ff="ffmpeg -hide_banner -loglevel error -y"
  $ff -filter_complex "$(noise 60 11 12)" -c:a pcm_s16le "$material/noise.wav"
  $ff -i "$material/noise.wav" -c:a libmp3lame -b:a 128k "$material/noise.mp3"
  $ff -i "$material/noise.wav" -ar 8000 -ac 1 -c:a real_144 -f rm "$material/noise.ra"
  # lame's fastest mode halves the encoding time; decoding its frames costs as much as the default's.
  $ff -filter_complex "$(noise 3600 21 22)" -c:a libmp3lame -b:a 128k -compression_level 9 "$material/long.mp3"
  touch "$material/ready"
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

# --- 1. loop passes -------------------------------------------------------------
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

# --- 2. seek while playing -----------------------------------------------------------
echo "== 2. seek while playing (60-minute mp3, 20 targets)"
"$bin/seek_latency" "$material/long.mp3" 20 2024 >"$results/seek_ours.txt"
# shellcheck disable=SC2046
"$bin/mpv_seek_latency" "$material/long.mp3" $(sed -n 's/^targets=//p' "$results/seek_ours.txt") >"$results/seek_mpv.txt"
om=$(field median_ms "$results/seek_ours.txt"); ow=$(field worst_ms "$results/seek_ours.txt")
mm=$(field median_ms "$results/seek_mpv.txt"); mw=$(field worst_ms "$results/seek_mpv.txt")
row "seek to first correct frame, median ms" "$om ($(field correct "$results/seek_ours.txt") correct)" "$mm (to playback-restart)" \
  "$(ratio "$om" "$mm")" "<= 1"
row "seek to first correct frame, worst ms" "$ow" "$mw" "$(ratio "$ow" "$mw")" "<= 20"

# --- 3. open to first frame ---------------------------------------------------------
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

# --- 4 and 5. CPU time and peak memory --------------------------------------------------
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
get() { echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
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

# --- 6. position accuracy ----------------------------------------------------------------
echo "== 6. position accuracy (10 s)"
"$bin/position_accuracy" "$material/noise.mp3" 10 >"$results/position.txt"
row "position minus frames heard, ms: median / worst of abs" \
  "$(field median_abs_ms "$results/position.txt") / $(field worst_abs_ms "$results/position.txt") ($(field samples "$results/position.txt") samples, $(field signed_min_ms "$results/position.txt")..$(field signed_max_ms "$results/position.txt") signed)" \
  "" "" "<= 10"

echo
echo "| measurement | ours: median (min..max) | mpv | ours/mpv | goal |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Logs of every run: $results"
