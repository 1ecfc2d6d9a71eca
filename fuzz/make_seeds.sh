#!/bin/bash
# Makes the seed corpora in fuzz/corpus: short recordings from ffmpeg with the
# recording target's 7-byte header (suffix, three seek targets) in front, and
# the line files the tests use. The seeds are committed; run this again only
# to change them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$corpus"/{recording,ram,gblines,list,exam_ini,reminder_ini,study_ini,datetext}

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.1" -ac 1 -c:a pcm_s16le "$tmp/mono8k.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.02" -ac 2 -c:a pcm_s16le "$tmp/stereo.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.1" -ac 1 -c:a pcm_u8 "$tmp/u8.wav"
ff -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.15" -ac 1 -b:a 32k "$tmp/mono.mp3"
ff -i "$tmp/mono8k.wav" -c:a real_144 -f rm "$tmp/real144.ra"
ff -i "$tmp/mono8k.wav" -c:a real_144 "$tmp/real144.rm"

# Header: suffix (0 wav, 1 mp3, 2 rm, 3 ra), then three seek targets, 16-bit
# little-endian, in units of 4 frames.
seed() { # suffix-index t1 t2 t3 file out
    python3 -c 'import sys,struct; sys.stdout.buffer.write(struct.pack("<BHHH", *map(int, sys.argv[1:5])) + open(sys.argv[5],"rb").read())' \
        "$1" "$2" "$3" "$4" "$5" > "$corpus/recording/$6"
}
seed 0 100 0 150 "$tmp/mono8k.wav" mono8k.wav
seed 0 200 5 1000 "$tmp/stereo.wav" stereo.wav
seed 0 50 199 0 "$tmp/u8.wav" u8.wav
seed 1 500 10 0 "$tmp/mono.mp3" mono.mp3
seed 2 100 0 50 "$tmp/real144.rm" real144.rm
seed 3 150 40 0 "$tmp/real144.ra" real144.ra

printf 'a.wav\r\n' > "$corpus/ram/local.ram"
printf '# lesson\r\n\r\nmissing.mp3\r\nconcat:a.wav|a.wav\r\nfile://%s/a.wav\r\n' /tmp > "$corpus/ram/mixed.ram"
printf 'list.ram\npipe:0\nsubfile:,,start,0,end,10,,:a.wav\na.wav' > "$corpus/ram/refused.ram"
printf 'D:\\\x9c\x5c.wav\r\n' > "$corpus/ram/gbk.ram"

printf 'a\r\nb\rc\nd\r\n' > "$corpus/gblines/endings.txt"
printf 'C:\\\x9c\x5c\\a.wav\r\n\r\n last' > "$corpus/gblines/gbk.txt"
printf '\x81\x30\x81\x30\xfe\xff\r\n\x95\x32\x82\x36' > "$corpus/gblines/gb18030-four-byte.txt"

printf 'D:\\\xbf\xce\xce\xc4\\unit1.mp3\r\nD:\\\xbf\xce\xce\xc4\\unit2.mp3\r\n' > "$corpus/list/lesson.lst"
printf '  /l/a.mp3 \r\n\t/l/b.mp3 \t \r\n end \r\n\r\nb.mp3' > "$corpus/list/spaces.lst"
for i in $(seq 1 16); do printf '/l/%d.wav\r\n' "$i"; done > "$corpus/list/sixteen.lst"

cp "$here/../assets/exam.ini" "$corpus/exam_ini/default.ini"
printf '1\r\n\xd1\xc5\xcb\xb9\r\n2027-06-12\r\n' > "$corpus/exam_ini/shown.ini"
printf '1\r\nIELTS\r\n2027/2/30\r\n' > "$corpus/exam_ini/bad-date.ini"

printf '2026/12/12          \xc9\xfa\xc8\xd5\r\n2026-12-12 x\r\n2026.1.05          a\r\n' > "$corpus/reminder_ini/three.ini"
printf '2026/12/12\r\n12/12/2026          old\r\n' > "$corpus/reminder_ini/short.ini"

printf 'speed=0.80\r\n' > "$corpus/study_ini/speed.ini"
printf '; \xd1\xa7\xcf\xb0\r\nvolume=7\r\n speed = 1.3 \r\nspeed=0.5\nno setting' > "$corpus/study_ini/others.ini"
printf 'speed=0.82\r\nspeed=abc\r\n\x80\xff' > "$corpus/study_ini/damaged.ini"

printf '2027/6/12' > "$corpus/datetext/slash"
printf ' 2027-06-01 ' > "$corpus/datetext/dash-padded"
printf '2027.2.30' > "$corpus/datetext/impossible"
printf '0000/1/1' > "$corpus/datetext/year-zero"
